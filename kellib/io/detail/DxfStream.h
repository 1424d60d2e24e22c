#pragma once
// The DXF reader over a stream read in pieces of a given size (ReadDxf on a
// stream takes a MiB); small pieces let tests put a piece boundary inside
// every kind of group.
#include <kellib/io/Dxf.h>

#include <cstddef>
#include <istream>

namespace KelLib::detail {

Io::Drawing ReadDxfInPieces(std::istream& in, std::size_t sizeHint, const Io::DxfReadOptions& options,
                            std::size_t piece);

}  // namespace KelLib::detail
