#pragma once

#include <memory>
#include <string>

#include "archive/binary_archive.h"
#include "platform/core/class_registry.h"

namespace paseo {

class TPersistentObject;

// Every archivable class that a stored file may name, by class name.
TClassRegistry<TPersistentObject>& PersistentClasses();

// Raises EFilerException "<class name> : unknown archive version <version>"; the class-level
// form for classes outside the archivable hierarchy.
[[noreturn]] void RaiseUnknownVersion(const std::string& className, int version);

// Declares the class name and the virtual constructor of an archivable class.
#define PASEO_PERSISTENT_CLASS(Name)                                                        \
public:                                                                                     \
  static constexpr const char* StaticClassName() { return #Name; }                          \
  const char* ClassName() const override { return #Name; }                                  \
  std::unique_ptr<::paseo::TPersistentObject> CreateInstance() const override {              \
    return std::make_unique<Name>();                                                        \
  }

// An object that writes and reads itself in the archive encoding. A class that stores fields
// writes its archive version first and reads it first (RaiseUnknownVersion otherwise).
class TPersistentObject {
public:
  TPersistentObject() = default;
  virtual ~TPersistentObject() = default;
  TPersistentObject(const TPersistentObject&) = delete;
  TPersistentObject& operator=(const TPersistentObject&) = delete;

  virtual const char* ClassName() const { return "TPersistentObject"; }
  // The virtual constructor: a fresh instance of the object's own class.
  virtual std::unique_ptr<TPersistentObject> CreateInstance() const;

  // Raw bytes written before the archive and checked when loading; empty here.
  virtual std::string ArchiveSignature() const { return {}; }
  virtual TWriterClass DefaultWriterClass() const { return &CreateBinaryWriter; }
  virtual TReaderClass DefaultReaderClass() const { return &CreateBinaryReader; }

  // The base forms store nothing; they require a writer or reader.
  virtual void WriteArchive(TVirtualWriter* writer);
  virtual void ReadArchive(TVirtualReader* reader);

  virtual void SaveArchiveToStream(TStream& stream, TWriterClass writerClass = nullptr);
  virtual void LoadArchiveFromStream(TStream& stream, TReaderClass readerClass = nullptr);
  virtual void SaveArchiveToFile(const std::string& fileName, TWriterClass writerClass = nullptr);
  virtual void LoadArchiveFromFile(const std::string& fileName, TReaderClass readerClass = nullptr);
  virtual std::string SaveArchiveToString(TWriterClass writerClass = nullptr);
  virtual void LoadArchiveFromString(const std::string& bytes, TReaderClass readerClass = nullptr);

  // Copies an object of exactly the same class through an archive in memory; any other source
  // raises EConvertError "Cannot assign a <source> to a <target>".
  virtual void CopyFrom(TPersistentObject& source);
  std::unique_ptr<TPersistentObject> CloneObject();

  [[noreturn]] void RaiseUnknownVersion(int version) const;
};

}  // namespace paseo
