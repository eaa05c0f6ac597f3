// Model: the recorder's answers to the stored-ride classes (storage/LiveRun.h).
#include "recording/Model.h"
#include "storage/LiveRun.h"

namespace kelvo {

namespace {

// Holds no state of its own: each override passes straight to a static Model function, so the
// answer follows the run state and demo mode at the moment of the call.
class ModelLiveRunHost final : public LiveRun::Host {
 public:
  std::int32_t getRunState() override { return Model::getRunState(); }
  bool inDemoMode() override { return Model::inDemoMode(); }
  std::int32_t getCurrentRunID() override { return Model::getCurrentRunID(); }
  double getCurrentTimeOffset() override { return Model::getCurrentTimeOffset(); }
  std::optional<loc::Location> getCurrentLocation() override { return Model::getCurrentLocation(); }
  bool getRunTime(double* p) override { return Model::getRunTime(p); }
  bool getRunSpeed(double* p) override { return Model::getRunSpeed(p); }
  bool getRunAverageSpeed(double* p) override { return Model::getRunAverageSpeed(p); }
  bool getRunAveragePace(double* p) override { return Model::getRunAveragePace(p); }
  // Kind 0 is the best ride of the route, 1 the median, 2 the worst; another kind returns false.
  // If run is itself the best, kind 0 answers with the second best.
  bool getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind) override {
    return Model::getSpecialRunTime_run_kind(p, run, kind);
  }
  bool getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind) override {
    return Model::getSpecialRunDistance_run_kind(p, run, kind);
  }
  // If the competitor needed 600 s for the distance the live ride reached at 590 s, and its clock
  // now reads 595 s, the result is 605 s, a gap of 10 s.
  bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID) override {
    return Model::getCompetitorRunTime_run_competitorRunID(p, run, competitorRunID);
  }
  bool getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run,
                                                    std::int32_t competitorRunID) override {
    return Model::getCompetitorRunDistance_run_competitorRunID(p, run, competitorRunID);
  }
  void doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend) override {
    Model::doneAndWarn_discard_autoSendMessages(warn, discard, autoSend);
  }
  void reset() override { Model::reset(); }
  void updateVCs() override { Model::updateVCs(); }
};

}  // namespace

void Model::registerLiveRunHost() {
  // Static because setHost gets a bare pointer, which must outlive this call; calling again
  // registers the same object.
  static ModelLiveRunHost host;
  LiveRun::setHost(&host);
}

}  // namespace kelvo
