// The application's Tape, built without any fyr header.
#include "app_tape.h"

#include <cctype>

int Tape::getUnit() const {
    return static_cast<int>(label_.size());
}

std::string Tape::toUpper() const {
    std::string upper = label_;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
