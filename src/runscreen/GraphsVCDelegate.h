#pragma once
// GraphsVCDelegate: what a graphs screen asks of its owner.

namespace kelvo {

class GraphsVC;

struct GraphsVCDelegate {
  virtual ~GraphsVCDelegate() = default;
  // Whether the screen appears because of a landscape rotation.
  virtual bool graphsVCViewWillAppear(GraphsVC* graphsVC) = 0;
};

}  // namespace kelvo
