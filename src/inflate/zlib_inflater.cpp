// zlib's raw inflate behind the inflater's interface.
#include <zlib.h>

#include <new>

#include "inflate/inflater.h"

namespace objtable::inflate {

struct ZlibInflater::Stream {
  z_stream z{};
};

ZlibInflater::ZlibInflater() : stream_(std::make_unique<Stream>()) {
  // The window is always zlib's largest: a zlib header's CINFO only ever
  // allows a smaller one, and distances are not checked against it.
  if (inflateInit2(&stream_->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();  // nothing but memory can fail here
}

ZlibInflater::~ZlibInflater() { inflateEnd(&stream_->z); }

Status ZlibInflater::run() {
  z_stream& z = stream_->z;
  z.next_in = const_cast<Bytef*>(io.nextIn);  // zlib's interface; it never writes there
  z.avail_in = static_cast<uInt>(io.availIn);
  z.next_out = io.nextOut;
  z.avail_out = static_cast<uInt>(io.availOut);
  const int rc = ::inflate(&z, Z_NO_FLUSH);
  io.nextIn = z.next_in;
  io.availIn = z.avail_in;
  io.nextOut = z.next_out;
  io.availOut = z.avail_out;
  switch (rc) {
    case Z_OK:
      return Status::Progress;
    case Z_STREAM_END:
      return Status::End;
    case Z_BUF_ERROR:
      return Status::Stalled;
    case Z_MEM_ERROR:
      throw std::bad_alloc();
    default:
      return Status::Corrupt;
  }
}

}  // namespace objtable::inflate
