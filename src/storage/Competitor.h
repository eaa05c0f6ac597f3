#pragma once
// Competitor: a person whose runs the user races against (table competitor).
// ID 0 is the user ("me"). All competitors live in memory, sorted by name with
// the user first and numbered from 1, and are reloaded after every change made
// here; objects handed out earlier keep their old values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ns/Object.h"

namespace gfx {
class Image;
}

namespace kelvo {

class Competitor : public ns::Object {
  KELVO_CLASS(Competitor, ns::Object)

 public:
  Competitor(std::int32_t competitorID, std::int32_t competitorIconID, std::string name, std::string initials,
             std::int32_t share);

  // ---- class side ----
  // Creates the user's row on a new database.
  static void classInit();
  static void classRelease();
  static void loadCompetitors();
  static const std::vector<std::shared_ptr<Competitor>>& competitors();
  static std::int32_t count();
  static std::shared_ptr<Competitor> competitorWithCompetitorID(std::int32_t competitorID);
  static std::int32_t addCompetitorWithCompetitorIconID_name_initials_share(std::int32_t competitorIconID,
                                                                            const std::string& name,
                                                                            const std::string& initials,
                                                                            std::int32_t share);
  static void updateCompetitorWithCompetitorID_competitorIconID_name_initials_share(std::int32_t competitorID,
                                                                                    std::int32_t competitorIconID,
                                                                                    const std::string& name,
                                                                                    const std::string& initials,
                                                                                    std::int32_t share);
  // The user's initials from the registration form, unless the user has some.
  static void setMeInitialsFromRegistration();
  // The first character of every word, case kept ("Anna de Vries" → "AdV").
  static std::string defaultInitialsForName(const std::string& name);
  // The least used of the coloured icons 1 to 5, the lowest on ties.
  static std::int32_t defaultCompetitorIconID();
  // The icon with the text on it; icon 0 plain. Nothing when the icon image is missing.
  static std::shared_ptr<gfx::Image> iconImageWithString_competitorIconID(const std::string& text,
                                                                          std::int32_t competitorIconID);

  // ---- instance side ----
  // Deletes the competitor and its runs (pending imports stay).
  void remove();
  std::int32_t runCount() const;
  // 0 the name may be shown, 1 the initials, 2 nothing.
  std::int32_t effectiveShare() const;
  std::shared_ptr<gfx::Image> iconImage();
  // Initials longer than two characters show as their first one and "…".
  std::shared_ptr<gfx::Image> pinIconImage();
  // The text pinIconImage draws.
  std::string pinIconText() const;
  int compareCompetitorNameForCompetitor(const Competitor& other) const;

  std::int32_t competitorID() const { return competitorID_; }
  std::int32_t competitorIconID() const { return competitorIconID_; }
  const std::string& name() const { return name_; }
  const std::string& initials() const { return initials_; }
  std::int32_t share() const { return share_; }
  std::int32_t number() const { return number_; }

  void setCompetitorID(std::int32_t v) { competitorID_ = v; }
  void setCompetitorIconID(std::int32_t v) { competitorIconID_ = v; }
  void setName(const std::string& v) { name_ = v; }
  void setInitials(const std::string& v) { initials_ = v; }
  void setShare(std::int32_t v) { share_ = v; }
  void setNumber(std::int32_t v) { number_ = v; }

  std::string description() const override { return name_; }

 private:
  std::int32_t competitorID_;
  std::int32_t competitorIconID_;
  std::string name_;
  std::string initials_;
  std::int32_t share_;
  std::int32_t number_ = 0;
  std::shared_ptr<gfx::Image> iIconImage_;
  std::shared_ptr<gfx::Image> iPinIconImage_;
};

}  // namespace kelvo
