// What an image file holds beside its pixels: the colour profile and the
// EXIF, XMP and IPTC blocks. They are read from the input by their own
// small readers, beside the pixel codecs, and carried unchanged into the
// output wherever its format can hold them: JPEG APP1/APP2/APP13 segments,
// PNG eXIf/iCCP/iTXt chunks, TIFF tags. Only the orientation changes: the
// pixels are turned upright when the image is read, and the blocks then say
// "normal".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plughost {

enum class FileFormat;

struct ImageMetadata {
  std::vector<uint8_t> icc;   // the ICC colour profile
  std::vector<uint8_t> exif;  // the EXIF block, TIFF-organised (as after "Exif\0\0")
  std::string xmp;            // the XMP packet
  std::vector<uint8_t> iptc;  // IPTC-IIM datasets
  // The orientation the file gave (1..8, 1 = normal); once read with the
  // image, the document's pixels are turned upright. ReadImageMetadata
  // sets it from a TIFF file's own tag; the EXIF block's is read by
  // NormaliseOrientation.
  int orientation = 1;
  bool empty() const { return icc.empty() && exif.empty() && xmp.empty() && iptc.empty(); }
};

// The metadata of an image file. Blocks that are damaged are left out and
// named in `problems`; nothing here throws for the file's content.
ImageMetadata ReadImageMetadata(const std::string& path, FileFormat format, std::vector<std::string>* problems);

// The orientation the pixels of a document stored width x height are to be
// turned by (a TIFF file's own tag, else the EXIF block's; 1 for none),
// which becomes metadata.orientation, and the blocks made those of the
// turned picture: where it is turned, orientation "normal" in EXIF and XMP;
// the EXIF pixel dimensions those of the upright picture. An orientation
// that turns nothing (XMP's alone, one of another type) is left as it is.
int NormaliseOrientation(ImageMetadata& metadata, int32_t width, int32_t height);

// The XMP packet with its tiff:Orientation set to 1, where it has one.
std::string XmpWithNormalOrientation(const std::string& xmp);

// "EXIF, XMP, IPTC" for the blocks there are; "" for none.
std::string MetadataBlockNames(const ImageMetadata& metadata);

// JPEG: the marker segments (marker code, payload) that hold the metadata,
// in the order they go after SOI. Blocks a JPEG cannot hold (an EXIF block
// of more than one segment) are left out, each with a sentence that says so
// in `dropped`.
std::vector<std::pair<int, std::vector<uint8_t>>> JpegMetadataSegments(const ImageMetadata& metadata,
                                                                       std::vector<std::string>* dropped);

// TIFF: adds the metadata to the TIFF file open for reading and writing on
// fd (complete, as a writer left it): a new first directory with the
// profile, XMP, IPTC and EXIF tags is appended and the header points to
// it. Tags the file's first directory has already are kept. Returns "" or
// the reason of a failure.
std::string AppendTiffMetadata(int fd, const ImageMetadata& metadata);

}  // namespace plughost
