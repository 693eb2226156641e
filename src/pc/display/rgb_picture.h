// True-colour pictures drawn with anti-aliased strokes and written as PNG
// (see host/raster.h and host/rgb_png.h): the face the modules draw plots on.
#pragma once

#include "host/raster.h"
#include "host/rgb_png.h"

namespace pc {

using host::decode_rgb_png;
using host::encode_rgb_png;
using host::Raster;
using host::RasterColour;
using host::RasterPoint;
using host::RgbImage;

}  // namespace pc
