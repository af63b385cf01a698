// Inside the graphics module: its record, writable, for the module and for tests.
#pragma once

#include "graphics/graphics.h"

namespace graphics {

GraphicsState& GetGraphicsStateMutable();

}  // namespace graphics
