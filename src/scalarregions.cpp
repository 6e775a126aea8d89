#include "scalarregions.h"

#include <cstddef>
#include <cstring>

#include "checks.h"
#include "runfits.h"
#include "typetable.h"

namespace {

// Clearing and copying move bits: one member per scalar width. A row is
// one block when the strides equal vectordim, else it goes vector by
// vector; a vector-by-vector row of a vectordim outside 1 to 4 is
// reported and left as it was.
template <typename T>
uint32_t clear3d(uint32_t op, regiondesc<1>* desc, const scalararray* ret) {
  if (op != op_clear) return 1;
  const uint32_t vectordim = desc->vectordim;
  const uint32_t stride = desc->stride[retstride];
  const uint32_t vectors = desc->vectorsperrow;
  unsigned char* walk[1] = {static_cast<unsigned char*>(ret->data)};
  walkregion(*desc, walk, [&](unsigned char* (&at)[1]) {
    if (stride == vectordim) {
      const size_t bytes = size_t(vectors) * vectordim * sizeof(T);
      std::memset(at[0], 0, bytes);
      at[0] += bytes;
    } else if (vectordim >= 1 && vectordim <= 4) {
      T* out = reinterpret_cast<T*>(at[0]);
      for (uint32_t i = 0; i < vectors; ++i, out += stride) clearvector(out, vectordim);
      at[0] = reinterpret_cast<unsigned char*>(out);
    } else {
      checked(false, line_clear, expr_nevergethere);
    }
  });
  return 0;
}

template <typename T>
uint32_t copy3d(uint32_t op, regiondesc<2>* desc, const scalararray* ret,
                const scalararray* arg0) {
  const bool broadcast = arg0->vectordim == 1;
  if (op != op_copy) return 1;
  const uint32_t vectordim = desc->vectordim;
  const uint32_t outstride = desc->stride[retstride];
  const uint32_t instride = desc->stride[arg0stride];
  const uint32_t vectors = desc->vectorsperrow;
  unsigned char* walk[2] = {static_cast<unsigned char*>(ret->data),
                            static_cast<unsigned char*>(arg0->data)};
  // A broadcast of one component into one is a plain copy: such rows are
  // blocks as well (a byte volume is copied this way).
  const bool block =
      outstride == vectordim && instride == vectordim && (!broadcast || vectordim == 1);
  walkregion(*desc, walk, [&](unsigned char* (&at)[2]) {
    if (block) {
      const size_t bytes = size_t(vectors) * vectordim * sizeof(T);
      std::memcpy(at[0], at[1], bytes);
      at[0] += bytes;
      at[1] += bytes;
      return;
    }
    if (vectordim < 1 || vectordim > 4) {
      checked(false, broadcast ? line_copybroadcast : line_copyfullvector, expr_nevergethere);
      return;
    }
    T* out = reinterpret_cast<T*>(at[0]);
    const T* in = reinterpret_cast<const T*>(at[1]);
    if (broadcast) {
      for (uint32_t i = 0; i < vectors; ++i, out += outstride, in += instride)
        broadcastvector(out, in, vectordim);
    } else {
      for (uint32_t i = 0; i < vectors; ++i, out += outstride, in += instride)
        copyvector(out, in, vectordim);
    }
    at[0] = reinterpret_cast<unsigned char*>(out);
    at[1] = reinterpret_cast<unsigned char*>(const_cast<T*>(in));
  });
  return 0;
}

struct clear3dfamily {
  template <typename T>
  static constexpr clear3dfn member = clear3d<T>;
};
struct copy3dfamily {
  template <typename T>
  static constexpr copy3dfn member = copy3d<T>;
};

bool multiply(uint64_t a, uint64_t b, uint64_t& product) {
  return !__builtin_mul_overflow(a, b, &product);
}

// Index (z * sizey + y) * sizex + x, false when it does not fit 64 bits.
bool vectorindex(const scalararray3d& volume, uint64_t x, uint64_t y, uint64_t z,
                 uint64_t& index) {
  uint64_t slices, rows;
  return multiply(z, volume.sizey, slices) && !__builtin_add_overflow(slices, y, &rows) &&
         multiply(rows, volume.sizex, index) && !__builtin_add_overflow(index, x, &index);
}

// One array's stride, skips and moved record for the box at `place`.
bool placearray(const regionplace& place, const regionsize& size, bool empty, uint32_t& stride,
                regionskip& skip, scalararray& placed) {
  const scalararray3d& volume = *place.volume;
  const scalararray& record = volume.array;
  if (uint64_t(place.x) + size.w > volume.sizex || uint64_t(place.y) + size.h > volume.sizey ||
      uint64_t(place.z) + size.d > volume.sizez)
    return false;

  // Row pitch sizex * vectorbytes: a row skip is what a row leaves of it,
  // a slice skip the rows a slice leaves of the volume's.
  const uint64_t vectorbytes = uint64_t(record.stride) * typesize[record.type];
  uint64_t rowskip, slicerows, sliceskip;
  if (!multiply(volume.sizex - size.w, vectorbytes, rowskip) ||
      !multiply(volume.sizey - size.h, volume.sizex, slicerows) ||
      !multiply(slicerows, vectorbytes, sliceskip) || rowskip > UINT32_MAX ||
      sliceskip > UINT32_MAX)
    return false;
  stride = record.stride;
  skip.rowskip = static_cast<uint32_t>(rowskip);
  skip.sliceskip = static_cast<uint32_t>(sliceskip);
  placed = record;
  if (empty) return true;

  // The box's last vector must lie in the storage the record describes
  // (one vector, whatever the index, for a stride of 0), and that storage
  // up to it in the address space, or a walk would wrap around to memory
  // before data.
  uint64_t first, last, offset;
  if (!vectorindex(volume, uint64_t(place.x) + size.w - 1, uint64_t(place.y) + size.h - 1,
                   uint64_t(place.z) + size.d - 1, last) ||
      record.count == 0 || (record.stride != 0 && last >= record.count) ||
      !runfits(record, record.stride == 0 ? 1 : static_cast<uint32_t>(last + 1), record.vectordim))
    return false;
  // The first vector lies no further than the last: its offset fits.
  vectorindex(volume, place.x, place.y, place.z, first);
  multiply(first, vectorbytes, offset);
  placed.data = static_cast<unsigned char*>(record.data) + static_cast<uintptr_t>(offset);
  return true;
}

}  // namespace

const std::array<clear3dfn, scalartypecount> clear3dtable = typetable<clear3dfamily, widthmember>();
const std::array<copy3dfn, scalartypecount> copy3dtable = typetable<copy3dfamily, widthmember>();

template <uint32_t arrays>
bool fillregion(regiondesc<arrays>& desc, scalararray (&placed)[arrays],
                const regionplace (&places)[arrays], const regionsize& size) {
  const scalararray& ret = places[0].volume->array;
  if (ret.type >= scalartypecount) return false;
  const uint64_t rows = uint64_t(size.h) * size.d;
  if (rows > UINT32_MAX) return false;
  const bool empty = size.w == 0 || rows == 0;
  for (uint32_t a = 0; a < arrays; ++a) {
    const scalararray& record = places[a].volume->array;
    // Every array is read as ret's type; inputs give ret's vectordim
    // components per vector, or one that the last input broadcasts.
    const bool broadcast = a + 1 == arrays && record.vectordim == 1;
    if (record.type != ret.type || (record.vectordim < ret.vectordim && !broadcast)) return false;
    if (!placearray(places[a], size, empty, desc.stride[a], desc.skip[a], placed[a]))
      return false;
  }
  desc.rowsperslice = size.h;
  desc.vectordim = ret.vectordim;
  desc.rows = empty ? 0 : static_cast<uint32_t>(rows);
  desc.vectorsperrow = size.w;
  return true;
}

template bool fillregion<1>(regiondesc<1>&, scalararray (&)[1], const regionplace (&)[1],
                            const regionsize&);
template bool fillregion<2>(regiondesc<2>&, scalararray (&)[2], const regionplace (&)[2],
                            const regionsize&);
template bool fillregion<3>(regiondesc<3>&, scalararray (&)[3], const regionplace (&)[3],
                            const regionsize&);
template bool fillregion<4>(regiondesc<4>&, scalararray (&)[4], const regionplace (&)[4],
                            const regionsize&);

uint32_t clearregion(const regionplace& ret, const regionsize& size) {
  regiondesc<1> desc;
  scalararray placed[1];
  if (!fillregion(desc, placed, {ret}, size)) return 1;
  return clear3dtable[placed[0].type](op_clear, &desc, &placed[0]);
}

uint32_t copyregion(const regionplace& ret, const regionplace& arg0, const regionsize& size) {
  regiondesc<2> desc;
  scalararray placed[2];
  if (!fillregion(desc, placed, {ret, arg0}, size)) return 1;
  return copy3dtable[placed[0].type](op_copy, &desc, &placed[0], &placed[1]);
}
