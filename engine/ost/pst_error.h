#pragma once
// The exception of the OST reading layer.

#include <stdexcept>
#include <string>

namespace engine {

class EPSTError : public std::runtime_error {
public:
    explicit EPSTError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
