#pragma once
// A text with bracketed macros, split once into literal pieces and macros.
// The caller walks the macros, fills in each one's Value (formatted with the
// macro's own operations) and asks for the finished text. Used for the lines
// of the text log ("[]:") and the date and time macros of destination names
// ("<>:").

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace foundation {

enum class TTemplateOptionsType : unsigned { toFileName = 0x1, toAllowFolders = 0x2 };
Q_DECLARE_FLAGS(TTemplateOptions, TTemplateOptionsType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTemplateOptions)

struct TMacro {
    QString Name;
    QString Format;
    QString Value;

    // Name equals s without regard to case.
    bool IsName(const QString& s) const;
    // n in decimal, zero-padded to the width that Format gives (no padding
    // when Format is not a number); a longer number is not cut.
    QString FormatInteger(qint64 n) const;
    // d by the Format pattern ("yyyy", "mm", "hh", "nn", "ss"... as in the
    // destination-name macros); with an empty Format the short date when d
    // has a date part, else "hhnnss".
    QString FormatDateTime(const QDateTime& d) const;
    // A part of s chosen by Format: a range "a-b", a length "N", "*c" (up to
    // the first c) or "xy" (between the first x and the next y).
    QString FormatString(const QString& s) const;
    // "[" Name (":" Format) "]", always with square brackets.
    QString Text() const;
};

class TTemplate {
public:
    // The first three characters of delimiters are the opening and the
    // closing delimiter and the divider between a macro's name and format.
    TTemplate(const QString& pattern, TTemplateOptions options, const QString& delimiters);

    TTemplate(const TTemplate&) = delete;
    TTemplate& operator=(const TTemplate&) = delete;

    int Count() const { return int(FMacro.size()); }
    // REQUIRES: 0 <= index < Count(); the record lives as long as the template.
    TMacro& GetMacro(int index);
    const TMacro& GetMacro(int index) const;

    void ClearValues();
    // The pieces joined, macros by their Value; with toFileName characters
    // that cannot stand in a file name become "_".
    QString Value() const;

    // for-in over the macros, first to last.
    auto begin() { return MacroIterator{FMacro.begin()}; }
    auto end() { return MacroIterator{FMacro.end()}; }

private:
    struct Piece {
        QString text;  // literal text, or delimiter + name + delimiter
        TMacro* macro = nullptr;
    };
    struct MacroIterator {
        std::vector<std::unique_ptr<TMacro>>::iterator it;
        TMacro& operator*() const { return **it; }
        MacroIterator& operator++()
        {
            ++it;
            return *this;
        }
        bool operator==(const MacroIterator&) const = default;
    };

    void endPiece(QString& piece, bool inMacro);

    std::vector<std::unique_ptr<TMacro>> FMacro;
    QList<Piece> FTemplate;
    TTemplateOptions FOptions;
    QChar FOpen;
    QChar FClose;
    QChar FormatDivider;
};

}  // namespace foundation
