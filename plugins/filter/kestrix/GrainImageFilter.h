// Kestrix's image filter: the tile scheduler of the framework with the grain
// engine. For every tile it translates the tile's values into one grain
// record (ZPNOISEFILTER, grain layout: film resolution and image blur worked
// out from the image size when Auto is on, reduced for preview scales) and
// runs the grain processor on it. Before a tile's task starts, on the main
// thread, it makes sure the grain texture is the one the tile's values ask
// for, synthesising it again (only while no task reads it) when they ask
// for another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GrainFilterProcessor.h"
#include "GrainRecords.h"
#include "GrainSynthesis.h"
#include "core/FrameworkNamespace.h"
#include "engine/ImageZPBaseFilter.h"

TARVELLO_NS_BEGIN

class CApplication;

namespace Grain {

// Value keys the filter reads itself.
constexpr long kAutoResolutionKey = 'kxAr';
constexpr long kFilmFormatKey = 'kxFf';
constexpr long kResolutionKey = 'kxRs';
constexpr long kImageBlurKey = 'kxBl';
constexpr long kGrainDensityKey = 'kxGd';
constexpr long kLumaGrainKey = 'stvK';

// The film resolutions (ppi) and the largest image blur.
constexpr int kMinResolution = 1800;
constexpr int kMaxResolution = 7200;
constexpr int kMaxImageBlur = 400;

// The film resolution (1800..7200 ppi) at which an image of width x height
// pixels is a scan of the film format, and the image blur (0..400) the
// luminance grain (0..lumaMax) and the density give at that resolution.
int AutoResolution(int width, int height, int filmFormat);
int AutoImageBlur(int lumaGrain, int lumaMax, int resolution, int grainDensity);

// The application's version for the dialog: the automatic resolution and
// image blur of the whole image for the list's values. With outputs it only
// reports them (the list's own kxRs and kxBl while Auto is off); without, it
// stores them in the list's kxRs and kxBl, and does nothing while Auto
// (kxAr) is off.
void CalcAutoResolutionAndImageBlur(CApplication* application, CValueDataList* list, int* resolution, int* blur);

class CImageZPFilter : public CImageZPBaseFilter {
 public:
  CImageZPFilter();
  // No task reads the texture or the profile when they go.
  ~CImageZPFilter() override;

  // Translation of the tile's values into the grain record.
  void TranslateFilterParamSingleValue(ZPNOISEFILTER* record, CValue* definition, CValueData* value, long mapKey);
  void TranslateFilterParam(ZPNOISEFILTER* record, CValueDataList* parameters, long mapKey);
  // The fixed and derived fields, the automatic values and the preview
  // reductions of a translated record.
  void PrepareFilterParam(CImageTile* tile, ZPNOISEFILTER* record, CValueDataList* parameters, long mapKey);
  // Adjusts a record to a preview below 100 %.
  void ScaleFilterParam(ZPNOISEFILTER* record, float scale);
  void ScaleFilterProfile(TARVELLO_NS::ZPNOISEPROFILE* profile, float scale) override;
  bool HasOutputTransparencyData(CImageTile* tile, CValueDataList* parameters) override;
  // The tile's automatic resolution and image blur: into the outputs, or
  // (null outputs) into the record and the list's kxRs and kxBl.
  void CalcAutoResolutionAndImageBlur(ZPNOISEFILTER* record, CImageTile* tile, CValueDataList* parameters,
                                      int* resolution, int* blur);
  // The one grain record of a tile (scaled to the tile's preview scale).
  void CreateFilterParams(CImageTile* tile, std::vector<ZPNOISEFILTER>* records, CValueDataList* parameters);

  // Synthesises the grain texture for the tile's values (main thread, no
  // task running).
  void CalcGrain(CImageTile* tile, CValueDataList* parameters, bool final);

  bool PrepareToStart(CImageFilterEntry* next) override;
  void OnFilter(CImageTile* tile, CValueDataList* parameters, bool save) override;
  void InitFilterProcessor(CImageTile* tile, TARVELLO_NS::CGenericFilterProcessor* processor,
                           CValueDataList* parameters) override;

  // The preview the next textures are synthesised for (main thread): the
  // view's mode and its zoom class, told before it queues tiles. A fast
  // preview below 100 % reads the reduced texture with stronger passes; an
  // accurate one (and the final apply) the full texture.
  const GrainPreview& GetPreview() const { return m_Preview; }
  void SetPreview(const GrainPreview& preview) { m_Preview = preview; }
  void SetPreviewMode(bool fastPreview, float zoom) override;
  // Whether the image has one channel: its tiles get luminance grain only.
  bool IsGreyscaleImage() const { return m_Greyscale; }
  void SetGreyscaleImage(bool greyscale) { m_Greyscale = greyscale; }

  const CGrainTexture& GetTexture() const { return m_Texture; }
  // How many textures were synthesised (tests and diagnostics).
  int GetSynthesisCount() const { return m_Syntheses; }

 protected:
  // The framework's work memory with the blur planes and the tone tables.
  void AllocateFilterMemory(ZPFILTERMEMORY* memory, int width, int height, int bitsPerPixel,
                            bool withOpacity) override;

 private:
  // What a texture depends on.
  struct TextureKey {
    int32_t values[24];
    bool operator==(const TextureKey& other) const;
  };
  TextureKey KeyOf(const FILTERSETTINGS& settings, bool final) const;
  void Synthesise(FILTERSETTINGS* settings, bool final);
  // The settings a texture is synthesised from for a tile's values.
  void GrainSettings(CImageTile* tile, CValueDataList* parameters, ZPNOISEFILTER* record,
                     CGenericFilterProcessor* processor, FILTERSETTINGS* settings);

  std::unique_ptr<TARVELLO_NS::ZPNOISEPROFILE> m_GrainProfile;
  CGrainTexture m_Texture;
  TextureKey m_TextureKey{};
  bool m_HaveTexture = false;
  int m_Syntheses = 0;
  GrainPreview m_Preview;
  bool m_Greyscale = false;
};

}  // namespace Grain
TARVELLO_NS_END
