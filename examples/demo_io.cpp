// Exchange formats: a parcel with a curved frontage read from WKT, written
// as DXF (LWPOLYLINE with a bulge), GeoJSON (the arc as chords) and an SVG
// picture, then read back from the DXF.
#include <kellib/io/Files.h>
#include <kellib/io/Wkt.h>

#include <cstdio>
#include <filesystem>

void DemoIo() {
  using namespace KelLib::Io;
  Drawing d;
  d.shapes.push_back(ReadWkt(
      "CURVEPOLYGON (COMPOUNDCURVE ((512345.678 5432109.876, 512385.678 5432109.876), "
      "CIRCULARSTRING (512385.678 5432109.876, 512390.678 5432129.876, 512385.678 5432149.876), "
      "(512385.678 5432149.876, 512345.678 5432149.876, 512345.678 5432109.876)))"));
  d.shapes.back().layer = "parcels";
  const auto dir = std::filesystem::temp_directory_path();
  const std::string dxf = (dir / "kellib_demo_parcel.dxf").string();
  WritePath(d, dxf);
  WritePath(d, (dir / "kellib_demo_parcel.geojson").string());  // arcs within 0.01
  WritePath(d, (dir / "kellib_demo_parcel.svg").string());
  const Drawing back = ReadPath(dxf);
  const KelLib::PolyArc& ring = back.shapes.at(0).chain();
  std::printf("io: %u vertices, area %.3f, layer %s, back as %s\n", ring.Length(), ring.Area(),
              back.shapes[0].layer.c_str(), WriteWkt(back.shapes[0]).substr(0, 13).c_str());
}
