#pragma once
// The writer's named fields ("RTF", "start", ...) as request values: the
// wire name and the kind of each, one table for both directions.

#include <QString>

namespace engine::request {

// The RTF bodies are text values: each byte of the RTF read from the source
// one character (Latin-1), so every byte comes back as it was.
enum class FieldKind { Text, Boolean, DateTime };

struct FieldName {
    const char* field;  // the writer's field name
    const char* wire;   // the request value's name
    FieldKind kind;
    // The server hands the writer this field even when the request lacks it
    // (empty or invalid), as the converter always adds it.
    bool always;
};

inline constexpr FieldName kMailFields[] = {
    {"RTF", "fields:rtf", FieldKind::Text, true},
    {"read", "fields:read", FieldKind::Boolean, false},
    {"received", "fields:received", FieldKind::DateTime, false},
};

inline constexpr FieldName kAppointmentFields[] = {
    {"subject", "fields:subject", FieldKind::Text, true},   {"textbody", "fields:textbody", FieldKind::Text, true},
    {"htmlbody", "fields:htmlbody", FieldKind::Text, true}, {"rtfbody", "fields:rtfbody", FieldKind::Text, true},
    {"start", "fields:start", FieldKind::DateTime, true},   {"end", "fields:end", FieldKind::DateTime, true},
    {"location", "fields:location", FieldKind::Text, true},
};

}  // namespace engine::request
