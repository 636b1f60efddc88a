#pragma once
// Values of the enumerated properties this system sets or reads: the bits of
// PidTagMessageFlags ([MS-OXCMSG] 2.2.1.6), PidTagAttachMethod ([MS-OXCMSG]
// 2.2.2.9) and PidTagRecipientType ([MS-OXOMSG] 2.2.3.1).

#include <cstdint>

namespace mapi {

inline constexpr std::int32_t kMessageFlagRead = 0x01;           // mfRead
inline constexpr std::int32_t kMessageFlagUnsent = 0x08;         // mfUnsent
inline constexpr std::int32_t kMessageFlagHasAttachment = 0x10;  // mfHasAttach: the store sets it from what it holds

inline constexpr std::int32_t kAttachByValue = 1;          // afByValue
inline constexpr std::int32_t kAttachEmbeddedMessage = 5;  // afEmbeddedMessage

inline constexpr std::int32_t kRecipientTo = 1;
inline constexpr std::int32_t kRecipientCc = 2;
inline constexpr std::int32_t kRecipientBcc = 3;

}  // namespace mapi
