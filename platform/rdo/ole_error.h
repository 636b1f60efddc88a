#pragma once
// The error of the session objects: a COM-style failure carrying its HRESULT,
// as the PST writer and its callers expect (0x800401FA: the process's bitness
// differs from MAPI's; 0x8004010F and 0x80070002: MAPI is missing).

#include "platform/system/file_name_bytes.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

// what() is UTF-8: a kept byte of a file name in the message is printed as
// \xNN (see sys::PrintableText).
class EOleSysError : public std::runtime_error {
public:
    EOleSysError(const QString& message, std::uint32_t errorCode)
        : std::runtime_error(sys::PrintableText(message).toStdString()), m_errorCode(errorCode)
    {
    }
    std::uint32_t ErrorCode() const { return m_errorCode; }

private:
    std::uint32_t m_errorCode;
};

namespace rdo {

inline constexpr std::uint32_t CO_E_WRONGOSFORAPP = 0x800401FA;
inline constexpr std::uint32_t MAPI_E_NOT_FOUND = 0x8004010F;
inline constexpr std::uint32_t E_FILE_NOT_FOUND = 0x80070002;  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
inline constexpr std::uint32_t E_FAIL = 0x80004005;
inline constexpr std::uint32_t MAPI_E_CORRUPT_DATA = 0x8004011B;
inline constexpr std::uint32_t MAPI_E_INVALID_PARAMETER = 0x80070057;
// The store could not be written (disk full, I/O error, locked by another
// writer): nothing more can be saved into it in this run.
inline constexpr std::uint32_t MAPI_E_DISK_ERROR = 0x80040116;

}  // namespace rdo
