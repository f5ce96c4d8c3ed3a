#pragma once
// AM_Serializable: the interface of records that write themselves to a byte stream and read
// themselves back (AM_MidiEvent is one).
//
//   std::ostringstream out(std::ios::binary);
//   event.writeTo(out);
//   std::istringstream in(out.str(), std::ios::binary);
//   copy.readFrom(in);          // a stream that runs dry reports it through its failure state
//
// Sizes are in bytes. Thread: a record is used by one thread at a time.
#include <cstdint>
#include <istream>
#include <ostream>

class AM_Serializable {
 public:
  virtual ~AM_Serializable() = default;

  // The number of bytes writeTo produces.
  virtual std::int32_t getSerializedSize() const = 0;
  virtual void writeTo(std::ostream& out) const = 0;
  virtual void readFrom(std::istream& in) = 0;

 protected:
  AM_Serializable() = default;
  AM_Serializable(const AM_Serializable&) = default;
  AM_Serializable& operator=(const AM_Serializable&) = default;
};
