/*
 * Plays a PCM file, read whole when the player is made, through the current AudioSink, and takes a
 * one-shot timer of the clip's length as the sign that it ended. A set timer_ means playing. A
 * shared list of raw pointers holds the playing players so that one call can interrupt them;
 * stop(), finished() and the destructor take a player out of it.
 */
#include "audio/AudioPlayer.h"

#include <algorithm>
#include <vector>

#include "audio/AudioSink.h"

namespace audio {

namespace {
std::vector<AudioPlayer*>& playingPlayers() {
  static std::vector<AudioPlayer*> players;
  return players;
}
void forget(AudioPlayer* p) {
  auto& v = playingPlayers();
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::initWithContentsOfURL_error(const ns::URL& url, ns::Error* error) {
  std::shared_ptr<AudioPlayer> p(new AudioPlayer());
  p->path_ = url.path();
  std::string why;
  std::int32_t status = 0;
  if (!ReadPcmAudioFile(p->path_, &p->audio_, &why, &status)) {
    if (error)
      *error = ns::Error{status, "NSOSStatusErrorDomain", "The operation couldn't be completed. (" + why + ")", {}};
    return nullptr;
  }
  return p;
}

AudioPlayer::~AudioPlayer() { forget(this); }

bool AudioPlayer::play() {
  if (timer_) return true;
  AudioSink::current()->play(audio_, volume_);
  timer_ = ns::Timer::scheduled(audio_.duration(), false, [this] { finished(); });
  playingPlayers().push_back(this);
  return true;
}

void AudioPlayer::stop() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
  forget(this);
}

void AudioPlayer::finished() {
  // The timer is dropped on the next pass; the delegate may release this player.
  auto done = std::move(timer_);
  forget(this);
  AudioPlayerDelegate* d = delegate_;
  if (d) d->audioPlayerDidFinishPlaying_successfully(this, true);
  (void)done;
}

void AudioPlayer::beginInterruptionForAll() {
  // A copy, because stop() changes the list and a delegate may destroy other players. The search
  // below compares addresses only, so a player that has gone is skipped without being touched.
  std::vector<AudioPlayer*> players = playingPlayers();
  for (AudioPlayer* p : players) {
    if (std::find(playingPlayers().begin(), playingPlayers().end(), p) == playingPlayers().end()) continue;
    p->stop();
    if (p->delegate_) p->delegate_->audioPlayerBeginInterruption(p);
  }
}

}  // namespace audio
