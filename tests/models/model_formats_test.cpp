#include "models/model_formats.h"

#include <gtest/gtest.h>

#include "models/base_mesh.h"
#include "models/models_startup.h"
#include "models/native_mesh_file.h"
#include "support/temp_dir.h"

namespace paseo {
namespace {

class TFakeMD2 : public TVectorFile {
  PASEO_VECTOR_FILE_CLASS(TFakeMD2, dfcRead)

public:
  using TVectorFile::TVectorFile;
  void ReadModelStream(TStream&) override {}
};

class TFake3DS : public TFakeMD2 {
  PASEO_VECTOR_FILE_CLASS(TFake3DS, dfcRead)

public:
  using TFakeMD2::TFakeMD2;
};

class TNewer3DS : public TFakeMD2 {
  PASEO_VECTOR_FILE_CLASS(TNewer3DS, dfcRead)

public:
  using TFakeMD2::TFakeMD2;
};

// The formats of program start, in their order, with stand-ins for the readers of other modules.
TVectorFileFormatsList StartFormats() {
  TVectorFileFormatsList formats;
  formats.AddFormat("glsm", "Native Mesh", 0, TNativeMeshVectorFile::Class());
  formats.AddFormat("md2", "Quake II model files", 0, TFakeMD2::Class());
  formats.AddFormat("3ds", "3D Studio files", 0, TFake3DS::Class());
  formats.AddFormat("prj", "3D Studio project files", 0, TFake3DS::Class());
  return formats;
}

std::string ErrorOf(const TVectorFileFormatsList& formats, const std::string& fileName) {
  try {
    formats.FindForFileName(fileName);
  } catch (const EInvalidVectorFile& e) {
    return e.what();
  }
  return "no error";
}

TEST(ModelFormatsTest, FileNamesFindTheirReaderByExtension) {
  const TVectorFileFormatsList formats = StartFormats();
  struct Case {
    const char* fileName;
    const TVectorFileClass* reader;
  };
  const Case cases[] = {
      {"LEVEL.3DS", &TFake3DS::Class()},
      {"maps/level.3ds", &TFake3DS::Class()},
      {"C:\\maps\\level.Prj", &TFake3DS::Class()},
      {"pack.old.md2", &TFakeMD2::Class()},
      {"model.glsm", &TNativeMeshVectorFile::Class()},
  };
  for (const Case& c : cases) EXPECT_EQ(&formats.FindForFileName(c.fileName), c.reader) << c.fileName;
  EXPECT_EQ(formats.FindByExtension("GLSM"), &TNativeMeshVectorFile::Class());
  EXPECT_EQ(formats.FindByExtension("obj"), nullptr);
  EXPECT_EQ(formats.Items(3).Extension, "prj");
}

TEST(ModelFormatsTest, UnknownExtensionsNameTheExtensionAsWritten) {
  const TVectorFileFormatsList formats = StartFormats();
  const std::string tail = "), maybe you forgot to add the support unit to your uses? (";
  EXPECT_EQ(ErrorOf(formats, "scene.Obj"), "Unknown file extension (Obj" + tail + "FileOBJ?)");
  EXPECT_EQ(ErrorOf(formats, "folder.d/model"), "Unknown file extension (" + tail + "File?)");
  EXPECT_EQ(ErrorOf(formats, "C:\\x.y\\model"), "Unknown file extension (" + tail + "File?)");
  EXPECT_EQ(ErrorOf(formats, "model."), "Unknown file extension (" + tail + "File?)");
}

TEST(ModelFormatsTest, ExtensionIsWhatFollowsTheLastDotOfTheFileNamePart) {
  EXPECT_EQ(ExtractFileExtension("a/b.c/d.e.f"), "f");
  EXPECT_EQ(ExtractFileExtension("a.b/c"), "");
  EXPECT_EQ(ExtractFileExtension("d:x"), "");
  EXPECT_EQ(ExtractFileExtension("x.3DS"), "3DS");
}

TEST(ModelFormatsTest, LaterRegistrationOfAnExtensionWins) {
  TVectorFileFormatsList formats = StartFormats();
  formats.AddFormat("3DS", "newer", 0, TNewer3DS::Class());
  EXPECT_EQ(formats.FindByExtension("3ds"), &TNewer3DS::Class());
  EXPECT_EQ(formats.FindByExtension("prj"), &TFake3DS::Class());
}

TEST(ModelFormatsTest, ProgramStartRegistersTheNativeFormatFirstAndTwiceIsHarmless) {
  RegisterModelsModule();
  ASSERT_GE(ModelFormats().Count(), 1);
  const TVectorFileFormat& first = ModelFormats().Items(0);
  EXPECT_EQ(first.Extension, "glsm");
  EXPECT_EQ(first.Description, "Native Mesh");
  EXPECT_EQ(first.DescriptionId, 0);
  EXPECT_EQ(first.ReaderClass, &TNativeMeshVectorFile::Class());
  RegisterModelFormat("3ds", "3D Studio files", TFake3DS::Class());
  RegisterModelFormat("prj", "3D Studio project files", TFake3DS::Class());
  EXPECT_EQ(FindReaderClass("TFake3DS"), &TFake3DS::Class());
  EXPECT_EQ(FindReaderClass("TNativeMeshVectorFile"), &TNativeMeshVectorFile::Class());
  EXPECT_EQ(ModelFormats().FindByExtension("prj"), &TFake3DS::Class());
}

TEST(VectorFileTest, NeedsAnOwnerAndWritesOnlyWhereItCan) {
  EXPECT_THROW(TFakeMD2(nullptr), EAssertionFailed);
  TFreeForm mesh;
  TFakeMD2 reader(&mesh);
  TMemoryStream stream;
  try {
    reader.WriteModelStream(stream);
    ADD_FAILURE() << "wrote";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()), "Assertion failure: Export for TFakeMD2 to TMemoryStream not available.");
  }
  EXPECT_EQ(TNativeMeshVectorFile::StaticCapabilities(), dfcRead | dfcWrite);
  EXPECT_EQ(TFakeMD2::StaticCapabilities(), dfcRead);
  EXPECT_STREQ(reader.CreateCopy(&mesh)->ClassName(), "TFakeMD2");
}

TEST(VectorFileTest, NamedFilesKeepOnlyTheFileNamePartAsSourceName) {
  RegisterModelsModule();
  test::TempDir dir;
  TFreeForm source;
  TMeshObject::CreateAttached(source.MeshObjects).MeshName = "only";
  TNativeMeshVectorFile writer(&source);
  writer.SaveToNamedFile(dir.File("out.glsm"));
  TFreeForm target;
  TNativeMeshVectorFile reader(&target);
  reader.LoadFromNamedFile(dir.File("out.glsm"));
  EXPECT_EQ(reader.SourceName(), "out.glsm");
  ASSERT_EQ(target.MeshObjects.Count(), 1);
  EXPECT_EQ(target.MeshObjects.ItemAt(0)->MeshName, "only");
}

}  // namespace
}  // namespace paseo
