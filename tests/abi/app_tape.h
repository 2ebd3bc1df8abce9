// An application's own class whose methods share the services' short
// names. It knows nothing of fyr: app_tape.cpp defines it without any fyr
// header.
#ifndef FYR_TESTS_ABI_APP_TAPE_H
#define FYR_TESTS_ABI_APP_TAPE_H

#include <string>

class Tape {
  public:
    explicit Tape(std::string label) : label_(std::move(label)) {}
    int getUnit() const;
    std::string toUpper() const;

  private:
    std::string label_;
};

#endif
