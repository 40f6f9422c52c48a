#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/streams.h"

namespace paseo {

class TBaseMesh;
class TVectorFile;

enum TMeshNormalsOrientation : std::uint8_t { mnoDefault, mnoInvert };

enum TDataFileCapability : std::uint8_t { dfcRead = 1, dfcWrite = 2 };
using TDataFileCapabilities = std::uint8_t;  // bits of TDataFileCapability

// A reader class: what the model format registry stores and instantiates, one object per file.
struct TVectorFileClass {
  const char* ClassName;
  TDataFileCapabilities Capabilities;
  std::unique_ptr<TVectorFile> (*Create)(TBaseMesh* owner);
};

template <class T>
const TVectorFileClass& VectorFileClassOf() {
  static const TVectorFileClass reader{T::StaticClassName(), T::StaticCapabilities(),
                                       [](TBaseMesh* owner) -> std::unique_ptr<TVectorFile> {
                                         return std::make_unique<T>(owner);
                                       }};
  return reader;
}

// Declares the class name, the capabilities and the class reference of a reader class.
#define PASEO_VECTOR_FILE_CLASS(Name, capabilities)                                        \
public:                                                                                    \
  static constexpr const char* StaticClassName() { return #Name; }                         \
  static constexpr ::paseo::TDataFileCapabilities StaticCapabilities() { return capabilities; } \
  static const ::paseo::TVectorFileClass& Class() { return ::paseo::VectorFileClassOf<Name>(); } \
  const char* ClassName() const override { return #Name; }                                 \
  const ::paseo::TVectorFileClass& ReaderClass() const override { return Class(); }

// An object that reads (or writes) one data file.
class TDataFile {
public:
  TDataFile() = default;
  virtual ~TDataFile() = default;
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  virtual const char* ClassName() const = 0;

  // The name of the file being read, as the loading operation was given it.
  const std::string& SourceName() const { return source_name_; }
  void SetSourceName(std::string name) { source_name_ = std::move(name); }

  // SourceName becomes the file-name part of name; the file is opened and read.
  void LoadFromNamedFile(const std::string& name);
  // Creates (or truncates) the file and writes it.
  void SaveToNamedFile(const std::string& name);

  // Reads from the stream's position; neither closes nor frees it.
  virtual void ReadModelStream(TStream& stream) = 0;
  // Formats without a writer raise EAssertionFailed "... Export for <class> to <stream class>
  // not available.".
  virtual void WriteModelStream(TStream& stream);

private:
  std::string source_name_;
};

// A model reader: fills its owning mesh's mesh objects from a file. It lives for one load and
// keeps nothing the mesh uses afterwards.
class TVectorFile : public TDataFile {
public:
  // The owner must be given (EAssertionFailed otherwise).
  explicit TVectorFile(TBaseMesh* owner);

  TBaseMesh& Owner() const { return *owner_; }
  virtual const TVectorFileClass& ReaderClass() const = 0;
  std::unique_ptr<TVectorFile> CreateCopy(TBaseMesh* owner) const { return ReaderClass().Create(owner); }

  TMeshNormalsOrientation NormalsOrientation() const { return normals_orientation_; }
  virtual void SetNormalsOrientation(TMeshNormalsOrientation orientation) { normals_orientation_ = orientation; }

private:
  TBaseMesh* owner_;
  TMeshNormalsOrientation normals_orientation_ = mnoDefault;
};

}  // namespace paseo
