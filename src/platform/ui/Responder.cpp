/*
 * Tracks the focused responder in a process-wide pointer and hands touches up the responder chain.
 * Focus moves in two steps: the current holder has to agree to resign, and only then is the new
 * one recorded. The pointers own nothing, so the destructor clears those that name the dying
 * object.
 */
#include "ui/Responder.h"

namespace ui {

static Responder* gFirstResponder = nullptr;
static Responder* gIncoming = nullptr;  // taking focus while the old one resigns

Responder::~Responder() {
  if (gFirstResponder == this) gFirstResponder = nullptr;
  if (gIncoming == this) gIncoming = nullptr;
}

Responder* Responder::firstResponder() { return gFirstResponder; }
Responder* Responder::incomingFirstResponder() { return gIncoming; }
void Responder::setFirstResponder(Responder* responder) { gFirstResponder = responder; }

bool Responder::becomeFirstResponder() {
  if (gFirstResponder == this) return true;
  if (!canBecomeFirstResponder()) return false;
  if (gFirstResponder) {
    // Set just for the resign call, so code run by the old holder can see who is next; it is
    // cleared after a refusal too.
    gIncoming = this;
    bool resigned = gFirstResponder->resignFirstResponder();
    gIncoming = nullptr;
    if (!resigned) return false;
  }
  gFirstResponder = this;
  return true;
}

bool Responder::resignFirstResponder() {
  // Not having the focus counts as success.
  if (gFirstResponder != this) return true;
  if (!canResignFirstResponder()) return false;
  gFirstResponder = nullptr;
  return true;
}

void Responder::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
  if (auto* next = nextResponder()) next->touchesBegan_withEvent(touches, event);
}
void Responder::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
  if (auto* next = nextResponder()) next->touchesMoved_withEvent(touches, event);
}
void Responder::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
  if (auto* next = nextResponder()) next->touchesEnded_withEvent(touches, event);
}
void Responder::touchesCancelled_withEvent(const TouchSet& touches, Event* event) {
  if (auto* next = nextResponder()) next->touchesCancelled_withEvent(touches, event);
}

}  // namespace ui
