#pragma once
// Base of every object that is posted, formatted with %@ or asked for its class
// name at run time (views, view controllers, records).

#include <string>
#include <vector>

namespace ns {

class Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
  virtual ~Object() = default;

  // The class name the system sees ("UILabel" for ui::Label) and its chain, most derived first.
  virtual const char* className() const { return "NSObject"; }
  virtual std::vector<const char*> classChain() const { return {"NSObject"}; }
  // The %@ text of the object.
  virtual std::string description() const;

  bool isKindOfClassNamed(const char* name) const;
};

}  // namespace ns

// Defines className() and classChain() for a class whose base also uses it.
#define KELVO_CLASS(Name, Base)                            \
 public:                                                   \
  const char* className() const override { return #Name; } \
  std::vector<const char*> classChain() const override {   \
    auto chain = Base::classChain();                       \
    chain.insert(chain.begin(), #Name);                    \
    return chain;                                          \
  }                                                        \
                                                           \
 private:

// The same for platform classes that report another name than their C++ one.
#define KELVO_CLASS_NAMED(Reported, Base)                     \
 public:                                                      \
  const char* className() const override { return Reported; } \
  std::vector<const char*> classChain() const override {      \
    auto chain = Base::classChain();                          \
    chain.insert(chain.begin(), Reported);                    \
    return chain;                                             \
  }                                                           \
                                                              \
 private:
