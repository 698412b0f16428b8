// Labelled exits: a routine leaves several levels of nested calls at once
// and resumes at the handler of the routine that owns the label.
//
//   try { ... body ... } catch (...) { vc::CatchLabel("xproc"); }
//
// CatchLabel must be called inside a catch block: it rethrows every
// exception that is not an EJmp with that label (compared case-blind on
// A-Z), so only the owner's own exit is taken. A class handler that takes
// any labelled exit whatever its label calls CatchAnyLabel() instead.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vc {

class EJmp : public std::exception {
public:
    explicit EJmp(std::string_view label) : label_(label) {}
    const char* what() const noexcept override { return label_.c_str(); }
    const std::string& label() const noexcept { return label_; }

private:
    std::string label_;
};

// Labels compare without regard to the case of the letters A to Z.
bool SameLabel(std::string_view a, std::string_view b);

[[noreturn]] void RaiseLabel(std::string_view label);

// Inside a catch block: takes the exception being handled when it is an
// EJmp with this label; rethrows anything else unchanged.
void CatchLabel(std::string_view label);

// Inside a catch block: takes any EJmp; rethrows anything else unchanged.
void CatchAnyLabel();

}  // namespace vc
