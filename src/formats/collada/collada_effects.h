#pragma once

#include <string>

#include "formats/collada/collada_geometry.h"
#include "formats/collada/collada_xml.h"
#include "platform/core/vector_types.h"

namespace paseo::collada {

// How a <material> looks, from the common profile of its effect (constant, lambert, phong or
// blinn): its colours, shininess and opacity, and the picture of its diffuse texture.
struct Look {
  TVector emission{0, 0, 0, 1};
  TVector ambient{0.2f, 0.2f, 0.2f, 1};
  TVector diffuse{0.8f, 0.8f, 0.8f, 1};
  TVector specular{0, 0, 0, 1};
  float shininess = 0;  // COLLADA's specular exponent
  float opacity = 1;    // from transparent and transparency, 0 .. 1
  bool unlit = false;   // constant shading
  std::string image;    // the diffuse texture's picture as the file names it (a URI); "" for none
  std::string texcoord;  // the texture's texture coordinate name, which the instance binds to a set
};

// The look of a <material> element. Parts the reader does not know (other profiles, a colour
// given by a parameter) keep their defaults; a colour that is not four numbers is a warning.
Look ReadLook(const Document& doc, pugi::xml_node material, const WarnFunction& warn);

// The file name a picture's URI means beside the model: the URI's path with its %XX escapes
// decoded and a file: scheme removed. Only a relative path inside the model's folder is kept
// as it is; an absolute one, one that climbs out (".."), or one of another scheme gives its
// last part alone, so that reading a model reads nothing but what lies in its own folder.
std::string PictureNameBeside(std::string_view uri);

}  // namespace paseo::collada
