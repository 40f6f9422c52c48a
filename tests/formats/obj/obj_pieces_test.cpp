#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/obj/obj_pieces.h"
#include "models/base_mesh.h"
#include "obj_fixtures.h"
#include "platform/materials/material_library.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

using test::LoadOBJ;
using test::TempDir;

// Large files are read in pieces side by side. These tests make pieces of small files and
// check that what comes out (every number, name, warning and message) is what the reading
// statement by statement gives.
class ScopedPieces {
public:
  ScopedPieces(std::int64_t size, unsigned threads) : saved_(obj::PieceReading()) {
    obj::PieceReading() = {0, size, threads};
  }
  ~ScopedPieces() { obj::PieceReading() = saved_; }
  ScopedPieces(const ScopedPieces&) = delete;
  ScopedPieces& operator=(const ScopedPieces&) = delete;

private:
  obj::PieceSettings saved_;
};

std::string Exact(float f) {
  char text[32];
  std::snprintf(text, sizeof text, " %a", static_cast<double>(f));
  return text;
}

// Everything a load leaves: the mesh objects with every number, the warnings and the library's
// materials; or the message of the error.
std::string Outcome(const std::function<void(TBaseMesh&)>& load) {
  TMaterialLibrary library;
  TFreeForm mesh;
  mesh.SetMaterialLibrary(&library);
  try {
    load(mesh);
  } catch (const EOBJError& e) {
    return std::string("error: ") + e.what();
  }
  std::string out;
  for (int i = 0; i < mesh.MeshObjects.Count(); ++i) {
    const TMeshObject& mo = *mesh.MeshObjects.ItemAt(i);
    out += "object \"" + mo.MeshName + "\"\n positions";
    for (const TAffineVector& p : mo.Positions) out += Exact(p.x) + Exact(p.y) + Exact(p.z);
    out += "\n normals";
    for (const TAffineVector& n : mo.VertexNormals) out += Exact(n.x) + Exact(n.y) + Exact(n.z);
    out += "\n texture points";
    for (const TAffineVector& t : mo.TexturePoints) out += Exact(t.x) + Exact(t.y);
    out += "\n";
    for (int g = 0; g < mo.FaceGroupList.Count(); ++g) {
      const auto& group = *static_cast<const TFGVertexIndexList*>(mo.FaceGroupList.Items(g));
      out += " group \"" + group.MaterialKey + "\":";
      for (const std::int32_t k : group.PositionIndices) {
        out += ' ';
        out += std::to_string(k);
      }
      out += "\n";
    }
  }
  for (const std::string& warning : mesh.LoadWarnings()) out += "warning: " + warning + "\n";
  for (int m = 0; m < library.Materials().Count(); ++m) {
    const TLibMaterial& material = library.Materials().Items(m);
    const TVector& d = material.Material().FrontProperties().Diffuse();
    out += "material \"" + material.Name() + "\"" + Exact(d.x) + Exact(d.y) + Exact(d.z) + "\n";
  }
  return out;
}

// An object of its own vertices (positions, texture coordinates and normals) and faces that
// name them from the start of the file and from the end, as triangles and polygons.
std::string Block(int k, int before) {
  const std::string n = std::to_string(k);
  std::string text = k % 3 == 2 ? "g part" : "o block";
  text += n;
  text += '\n';
  for (int v = 0; v < 6; ++v) {
    text += "v ";
    text += std::to_string(k * 2 + v % 3);
    text += '.';
    text += std::to_string(v);
    text += ' ';
    text += std::to_string(v / 3);
    text += " 0.0";
    text += n;
    text += '\n';
  }
  text += "vt 0.5 0.25\nvt 1 0\nvn 0 0 1\nvn 0 1 0\n";
  const auto at = [&](int v) { return std::to_string(before + 1 + v); };
  text += "usemtl " + std::string(k % 2 == 0 ? "red" : "pic") + "\n";
  text += "f " + at(0) + "/1/1 " + at(1) + "/2/1 " + at(4) + "/1/2\n";
  text += "f -6//-1 -5//-2 -2//-1 -3//-2\n";
  text += k % 4 == 1 ? "s off\n" : "s " + n + "\n";
  text += "f " + at(1) + " " + at(2) + " " + at(5) + " " + at(4) + "\n";
  // A concave face: its third corner lies inside the others.
  text += "f " + at(0) + " " + at(2) + " \\\n " + at(4) + " " + at(5) + "\n";
  if (k == 3) text += "l 1 2\nusemtl unknown\nf -1 -2 -3\np 1\n";
  if (k > 0) text += "f 1/1/1 2/2/2 " + at(0) + "/1/1\n";  // across the file
  return text;
}

std::string Model(int blocks) {
  std::string text = "# a model in pieces\nmtllib lib.mtl none.mtl\n";
  for (int k = 0; k < blocks; ++k) text += Block(k, k * 6);
  return text;
}

class OBJPieces : public ::testing::Test {
protected:
  void SetUp() override {
    dir_.Write("lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl pic\nKd 0 0.5 1\nmap_Kd missing.png\n");
  }

  // Loads text statement by statement and in pieces (several counts of them) and expects the
  // same outcome; answers it.
  std::string ExpectReadAlike(const std::string& text, const std::string& what, bool inPieces = true) {
    const std::string path = dir_.Write("model.obj", text);
    const std::string alone = Outcome([&](TBaseMesh& mesh) { LoadOBJ(mesh, text, path); });
    // Pieces of a statement or two up to a few blocks, read by two and by three threads.
    for (const std::int64_t size : {1, 7, 40, 300})
      for (const unsigned threads : {2u, 3u}) {
        ScopedPieces scoped(size, threads);
        const std::int64_t before = obj::FilesReadInPieces();
        const std::string how = what + ", pieces of " + std::to_string(size) + " bytes, " + std::to_string(threads) +
                                " threads";
        EXPECT_EQ(Outcome([&](TBaseMesh& mesh) { mesh.LoadModelFile(path); }), alone) << how;
        if (inPieces) {
          EXPECT_EQ(obj::FilesReadInPieces(), before + 1) << how;
        }
      }
    return alone;
  }

  TempDir dir_;
};

TEST_F(OBJPieces, ModelsReadAlikeWhereverThePiecesStart) {
  const std::string model = Model(8);
  // The first outcome is a model with its warnings, not an error.
  const std::string outcome = ExpectReadAlike(model, "the model");
  EXPECT_EQ(outcome.rfind("object \"block0\"", 0), 0u) << outcome;
  EXPECT_NE(outcome.find("warning: " + dir_.File("model.obj") + ":2: material library \"none.mtl\""),
            std::string::npos)
      << outcome;
  EXPECT_NE(outcome.find("points and lines are not drawn"), std::string::npos);
  // Comment lines of every length before it move where the pieces start against the statements.
  for (int pad = 1; pad <= 48; ++pad) {
    std::string padded(static_cast<std::size_t>(pad), 'x');
    padded.front() = '#';
    padded += '\n';
    padded += model;
    ExpectReadAlike(padded, "padded by " + std::to_string(pad));
  }
  std::string crlf;
  for (const char c : model) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ExpectReadAlike(crlf, "CR LF");
  ExpectReadAlike(model.substr(0, model.size() - 1), "no last line end");
  // Positions alone, no texture coordinates or normals anywhere.
  std::string plain;
  for (int k = 0; k < 40; ++k) plain += "v " + std::to_string(k) + " 0 " + std::to_string(k % 3) + "\n";
  for (int k = 1; k + 2 <= 40; ++k)
    plain += "f " + std::to_string(k) + " " + std::to_string(k + 1) + " " + std::to_string(k + 2) + "\n";
  ExpectReadAlike(plain, "positions alone");
}

TEST_F(OBJPieces, FaultsInAnyPieceGiveTheSameMessage) {
  // Inserted three quarters into the file, in a later piece; those the pieces leave to the
  // statement reading read alike too (leading zeros, long indices).
  const std::string model = Model(8);
  const std::size_t at = model.find('\n', model.size() * 3 / 4) + 1;
  struct Case {
    const char* line;
    bool fault;
  };
  const Case cases[] = {
      {"f 1 2 100000\n", true},   {"f 0 1 2\n", true},      {"f -1000 1 2\n", true},  {"f 1/90 2 3\n", true},
      {"f 1//70 2 3\n", true},     {"v 1 2 x\n", true},      {"f 1 2\n", true},        {"s maybe\n", true},
      {"f 1 2 3/a\n", true},      {"vt\n", true},           {"vn 1 2\n", true},       {"f 01 02 003\n", false},
      {"f 00000001 2 3\n", false}, {"f 1/ 2/ 3/\n", false}, {"f 1 2 3 # c\n", false},
  };
  for (const Case& c : cases) {
    const std::string outcome = ExpectReadAlike(model.substr(0, at) + c.line + model.substr(at), c.line, false);
    EXPECT_EQ(outcome.rfind("error: ", 0) == 0, c.fault) << c.line << outcome;
  }
  // The last position defined so far, and the one after it.
  std::size_t positions = 0;
  for (std::size_t k = model.find("\nv "); k < at; k = model.find("\nv ", k + 1)) ++positions;
  for (const std::size_t named : {positions, positions + 1}) {
    const std::string line = "f 1 2 " + std::to_string(named) + "\n";
    const std::string outcome = ExpectReadAlike(model.substr(0, at) + line + model.substr(at), line, false);
    EXPECT_EQ(outcome.rfind("error: ", 0) == 0, named > positions) << line << outcome;
  }
}

TEST_F(OBJPieces, ChangedBytesReadAlike) {
  const std::string model = Model(3);
  for (std::size_t at = 0; at < model.size(); ++at)
    for (const char c : {'/', '-', '0', ' ', '\n', '\\', 'f'}) {
      std::string bytes = model;
      bytes[at] = c;
      const std::string path = dir_.Write("model.obj", bytes);
      const std::string alone = Outcome([&](TBaseMesh& mesh) { LoadOBJ(mesh, bytes, path); });
      ScopedPieces scoped(20, 2);
      ASSERT_EQ(Outcome([&](TBaseMesh& mesh) { mesh.LoadModelFile(path); }), alone) << at << " set to " << c;
    }
}

}  // namespace
}  // namespace paseo
