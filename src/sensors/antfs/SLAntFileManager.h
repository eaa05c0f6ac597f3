#pragma once
// ANT-FS file managers. Only the delegate type the connector keeps is here yet;
// the managers themselves are not built.

namespace sl {

struct SLAntFileManagerDelegate {
  virtual ~SLAntFileManagerDelegate() = default;
};

}  // namespace sl
