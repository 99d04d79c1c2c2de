#pragma once

#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine

class CommonFunction {
  public:
    // From the next frame on the node shows the named frame and keeps it. Does nothing for a
    // null node or name, or a name the frame cache does not know (the node keeps its picture).
    static void setNodeFrameName(engine::Node* node, const char* frameName);

    // A sprite showing the named frame of the loaded atlases; when no atlas has it (the frame
    // cache logs the name) a magenta placeholder of the engine, so a screen with damaged art
    // still has every node it expects.
    static engine::Sprite* createSprite(const std::string& frameName);

    // A numbered frame name: format holds one integer placeholder ("main_enemy_%d.png").
    static std::string numberedFrameName(const char* format, int index);
};
