/*
 * Fills a draft with the attachment method, the data source and, when a file name is given, the
 * properties derived from it; the data itself is not read here.
 */
#include "platform/rdo/attachment_by_value.h"

#include "platform/mapi_tags/property_tags.h"

namespace rdo {

namespace ltp = pst::ltp;
using ltp::PropertyValue;

pst::messaging::AttachmentDraft attachmentByValue(std::shared_ptr<pst::messaging::DataSource> data,
                                                  const std::u16string& fileName)
{
    pst::messaging::AttachmentDraft a;
    a.properties.set(mapi::PidTagAttachMethod, PropertyValue::integer32(1));
    a.data = std::move(data);
    if (!fileName.empty()) {
        a.properties.set(mapi::PidTagAttachLongFilename, PropertyValue::string(fileName));
        a.properties.set(mapi::PidTagAttachFilename, PropertyValue::string(fileName));
        // The last dot counts and is kept: "a.tar.gz" gives ".gz". A name without a dot gets no
        // extension property.
        if (const auto dot = fileName.rfind(u'.'); dot != std::u16string::npos)
            a.properties.set(mapi::PidTagAttachExtension, PropertyValue::string(fileName.substr(dot)));
    }
    return a;
}

}  // namespace rdo
