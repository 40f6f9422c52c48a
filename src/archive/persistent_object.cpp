/*
 * Moves objects in and out of archives held in streams, files or strings. The file and string
 * forms end in the stream forms, which choose the reader or writer, deal with the signature and
 * leave the body to the virtual WriteArchive and ReadArchive. Copying and cloning are a save
 * followed by a load in memory, so a field that a class leaves out of its archive is not copied.
 */
#include "archive/persistent_object.h"

#include <typeinfo>

#include "archive/persistent_object_list.h"
#include "platform/core/file_open.h"

namespace paseo {

TClassRegistry<TPersistentObject>& PersistentClasses() {
  // Built on the first call, so it is ready even for code that runs during static initialisation.
  // Registering the list class lets a stored list contain other lists.
  static TClassRegistry<TPersistentObject> registry = [] {
    TClassRegistry<TPersistentObject> r;
    r.Register<TPersistentObjectList>(TPersistentObjectList::StaticClassName());
    return r;
  }();
  return registry;
}

void RaiseUnknownVersion(const std::string& className, int version) {
  throw EFilerException(className + " : unknown archive version " + std::to_string(version));
}

std::unique_ptr<TPersistentObject> TPersistentObject::CreateInstance() const {
  return std::make_unique<TPersistentObject>();
}

void TPersistentObject::WriteArchive(TVirtualWriter* writer) { PASEO_ASSERT(writer != nullptr); }

void TPersistentObject::ReadArchive(TVirtualReader* reader) { PASEO_ASSERT(reader != nullptr); }

void TPersistentObject::SaveArchiveToStream(TStream& stream, TWriterClass writerClass) {
  std::unique_ptr<TVirtualWriter> writer = (writerClass ? writerClass : &CreateBinaryWriter)(stream);
  const std::string signature = ArchiveSignature();
  if (!signature.empty()) writer->WriteBytes(signature.data(), signature.size());
  WriteArchive(writer.get());
}

void TPersistentObject::LoadArchiveFromStream(TStream& stream, TReaderClass readerClass) {
  std::unique_ptr<TVirtualReader> reader = (readerClass ? readerClass : &CreateBinaryReader)(stream);
  const std::string signature = ArchiveSignature();
  if (!signature.empty()) {
    std::string found(signature.size(), '\0');
    // Read straight from the stream, so a short read can be reported as a bad signature. The
    // reader already exists at this point and must not have consumed bytes when it was
    // constructed.
    const std::size_t got = stream.Read(found.data(), found.size());
    if (got != found.size() || found != signature) throw EInvalidFileSignature("Invalid file signature");
  }
  ReadArchive(reader.get());
}

void TPersistentObject::SaveArchiveToFile(const std::string& fileName, TWriterClass writerClass) {
  auto file = CreateFileForWriting(fileName);
  // With no class given, the file forms ask the object for its default, while the stream and
  // string forms fall back to the binary one.
  SaveArchiveToStream(*file, writerClass ? writerClass : DefaultWriterClass());
  file->Close();
}

void TPersistentObject::LoadArchiveFromFile(const std::string& fileName, TReaderClass readerClass) {
  auto file = OpenFileForReading(fileName);
  LoadArchiveFromStream(*file, readerClass ? readerClass : DefaultReaderClass());
}

std::string TPersistentObject::SaveArchiveToString(TWriterClass writerClass) {
  TMemoryStream stream;
  SaveArchiveToStream(stream, writerClass);
  return stream.AsString();
}

void TPersistentObject::LoadArchiveFromString(const std::string& bytes, TReaderClass readerClass) {
  TMemoryStream stream(bytes);
  LoadArchiveFromStream(stream, readerClass);
}

void TPersistentObject::CopyFrom(TPersistentObject& source) {
  // Compares the exact dynamic types; even a derived source is refused, as its archive may be laid
  // out differently.
  if (typeid(source) != typeid(*this))
    throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
  TMemoryStream stream;
  source.SaveArchiveToStream(stream);
  // Saving leaves the position at the end, where loading would find nothing.
  stream.SetPosition(0);
  LoadArchiveFromStream(stream);
}

std::unique_ptr<TPersistentObject> TPersistentObject::CloneObject() {
  // A derived class must override CreateInstance, or the copy is a plain base object and CopyFrom
  // refuses it.
  std::unique_ptr<TPersistentObject> copy = CreateInstance();
  copy->CopyFrom(*this);
  return copy;
}

// The namespace is needed because this member hides the free function of the same name.
void TPersistentObject::RaiseUnknownVersion(int version) const { paseo::RaiseUnknownVersion(ClassName(), version); }

}  // namespace paseo
