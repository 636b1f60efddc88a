#pragma once
// Raised by a writer that can take nothing more (its connection to the
// process that writes the PST broke). Unlike the failure of one item, which
// the converter logs and counts, it ends the run.

#include <stdexcept>

namespace engine {

class EWriterLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
