#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/obj/obj_mesh_builder.h"

namespace paseo::obj {

// Reading a large file in pieces side by side. The file is cut into pieces that each start at
// a statement; threads read pieces ahead, each on its own: its positions, texture coordinates
// and normals, its faces with their indices as written (a piece does not know how many items
// the pieces before it define), and the other statements that matter to the model, in order.
// The reader takes the pieces in file order, numbers their items after those before them,
// resolves the indices and builds the mesh objects, while the threads read the pieces after.
// A piece stops being of use at the first thing out of the ordinary (a fault, an index of more
// than seven digits): the file is then read statement by statement, which handles everything
// and names every fault where it is.

// When a file is read in pieces. From 8 MB: below that, starting threads costs more than they
// save; pieces of 2 MB (few enough to cost nothing to hand over, small enough that the pieces
// read ahead hold little memory); one thread per core up to eight. Tests make pieces of small
// files.
struct PieceSettings {
  std::int64_t from = std::int64_t{8} << 20;
  std::int64_t size = std::int64_t{2} << 20;
  unsigned threads = 0;  // 0: one per core, up to eight
};
PieceSettings& PieceReading();
// Files read in pieces so far (not those left to the statement-by-statement reading), and the
// count's step.
std::int64_t FilesReadInPieces();
void CountFileReadInPieces();

// A statement other than v, vt, vn and f that the model depends on.
struct PieceEvent {
  enum Kind : std::uint8_t { kObject, kMaterial, kSmoothing, kLibraries, kPassOver };
  Kind kind;
  std::uint32_t smoothing = 0;  // kSmoothing
  std::int64_t line = 0;        // of the piece, from 1
  std::size_t face = 0;         // faces of the piece before the statement
  std::string text;             // kObject, kMaterial, kLibraries: the rest of the statement
};

// Items a piece defines before some point.
struct ItemCounts {
  std::size_t positions = 0, texCoords = 0, normals = 0;
};

// Where the counts change between faces: from face on, the piece has defined counts, and the
// faces up to the next mark name items up to reach (written indices 1 .. reach, or -1 ..
// -reach), which must all be defined before them.
struct CountMark {
  std::size_t face;
  ItemCounts counts;
  ItemCounts reach;
};

struct Piece {
  FileVertices vertices;
  // Every face's corners one after another. A corner's index written from the start of the
  // file is kept from 0 (as the whole file numbers it), one written from the end (-n) as -n - 1
  // until the number of items before it is known, and a missing one as -1.
  BlockList<Corner> corners;
  // Where each face starts in corners, and one more entry: the end of the last.
  BlockList<std::uint32_t> faceStarts;
  std::vector<PieceEvent> events;
  std::vector<CountMark> marks;
  std::int64_t lines = 0;
  bool usable = true;
  bool fromTheEnd = false;  // whether any index is written from the end
  std::vector<char> text;   // what the piece is read into, kept for the next piece

  std::size_t FaceCount() const { return faceStarts.size() - 1; }
  ItemCounts Counts() const { return {vertices.positions.size(), vertices.texCoords.size(), vertices.normals.size()}; }
  // Empties the piece for the next one, keeping its memory.
  void Clear();
};

// Reads the bytes [begin, end) of the open regular file fd (read with pread, so pieces can be
// read at once) into piece, which must be empty.
void ReadPiece(int fd, std::int64_t begin, std::int64_t end, Piece& piece);

// Where pieces of about size bytes of the file's [begin, end) start: each at the byte after a
// line end that ends a statement (its line does not go on with a backslash); begin first, end
// last.
std::vector<std::int64_t> PieceStarts(int fd, std::int64_t begin, std::int64_t end, std::int64_t size);

// The pieces of a file, read by threads ahead of the one taking them in order. Pieces are read
// into a few slots that are used again, so the memory held stays small whatever the file's
// size.
class PieceQueue {
public:
  PieceQueue(int fd, std::vector<std::int64_t> starts, std::size_t slots);
  ~PieceQueue();
  PieceQueue(const PieceQueue&) = delete;
  PieceQueue& operator=(const PieceQueue&) = delete;

  std::size_t Count() const { return starts_.size() - 1; }
  // For the threads that only read: reads pieces until none is left or the queue stops.
  void Work();
  // Piece k once it is read, reading pieces on this thread too while it waits (the pieces
  // must be taken in order, each given back before the next is taken); null once the queue
  // has stopped.
  Piece* Take(std::size_t k);
  void GiveBack(Piece* piece);
  // Stops the readers: no piece is read or taken from now on.
  void Stop();
  // What a reading thread raised (the queue then stopped), or null.
  std::exception_ptr Error() const;

private:
  struct State;
  // Reads the next unread piece into a free slot when there are both; false otherwise. Called
  // with the lock held, which it lets go while reading.
  bool ReadOne(std::unique_lock<std::mutex>& lock);

  int fd_;
  std::vector<std::int64_t> starts_;
  std::unique_ptr<State> state_;
};

// Whether every index of the piece names an item defined before its face, where base counts
// the items of the pieces before it.
bool IndicesDefined(const Piece& piece, const ItemCounts& base);

// A corner's indices written from the end as indices of the whole file, where defined counts
// the items defined before its face.
inline void ResolveFromTheEnd(Corner& c, const ItemCounts& defined) {
  const auto resolve = [](std::int32_t& index, std::size_t count) {
    if (index < -1) index = static_cast<std::int32_t>(static_cast<std::int64_t>(count) + index + 1);
  };
  resolve(c.v, defined.positions);
  resolve(c.vt, defined.texCoords);
  resolve(c.vn, defined.normals);
}

}  // namespace paseo::obj
