// Least behaviour until the Twitter client lands: nothing is sent.
#include "foundation/ShortenURL.h"

#include <algorithm>
#include <vector>

#include "foundation/NeighbourCalls.h"

namespace kelvo {

namespace {
// Holds plain pointers without owning them, in order of construction; the destructor must take
// each one out or newestPending would read a dead request.
std::vector<ShortenURL*>& liveRequests() {
  static std::vector<ShortenURL*> requests;
  return requests;
}
}  // namespace

ShortenURL::ShortenURL() { liveRequests().push_back(this); }

ShortenURL::~ShortenURL() {
  auto& v = liveRequests();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void ShortenURL::shortenURL(const std::string& longURL) {
  longURL_ = longURL;
  pending_ = true;
  NeighbourCalls::note("ShortenURL shortenURL " + longURL);
}

void ShortenURL::cancel() { pending_ = false; }

// Newest means last constructed: with A and then B, cancelling B makes this return A.
ShortenURL* ShortenURL::newestPending() {
  auto& v = liveRequests();
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    if ((*it)->pending_) return *it;
  }
  return nullptr;
}

// The pending flag is cleared before the delegate is told, so a new shortenURL made inside the
// callback stays pending.
void ShortenURL::answer(const std::string& userHash) {
  if (!pending_) return;
  pending_ = false;
  if (!delegate_) return;
  if (userHash.empty()) {
    delegate_->shortenURLFailed(this);
  } else {
    delegate_->shortenURLSucceeded_userHash(this, userHash);
  }
}

}  // namespace kelvo
