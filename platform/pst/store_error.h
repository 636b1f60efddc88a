#pragma once
// The one error type of the PST store. Messages name the structure and field,
// the bad value in hex and, where known, the file offset.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pst {

class Error : public std::runtime_error {
public:
    enum class Kind : std::uint8_t {
        Corrupt,      // the file's content breaks a rule of the format
        Io,           // reading or writing the file failed
        NotFound,     // a node, block, property or row that was asked for is absent
        Unsupported,  // a valid file that uses what this store does not handle
        Invalid,      // a caller asked for something the format cannot hold
    };

    Error(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

    static Error corrupt(const std::string& m) { return {Kind::Corrupt, m}; }
    static Error io(const std::string& m) { return {Kind::Io, m}; }
    static Error notFound(const std::string& m) { return {Kind::NotFound, m}; }
    static Error unsupported(const std::string& m) { return {Kind::Unsupported, m}; }
    static Error invalid(const std::string& m) { return {Kind::Invalid, m}; }

private:
    Kind m_kind;
};

// "0x" and the value in hex, for error messages.
std::string hex(std::uint64_t value);

}  // namespace pst
