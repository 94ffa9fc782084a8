#pragma once
// The texture object of the views, the lock/unlock protocol by which pixels
// reach it, and the per-context cache through which single-colour tiles of
// equal size, format and mipmapping share one GL texture.

#include "datastorage/Rect.h"

#include <QtGui/qopengl.h>

#include <cstdint>
#include <map>
#include <memory>

namespace Vorla {
namespace GPU {

class GLTexture;

// A GL texture name shared by the textures that show it; the GL texture is
// deleted when the last holder lets go.
struct GLTextureName {
    int32_t refCount = 1;
    GLuint glName = 0;
};

// A pending upload.
struct TextureLock {
    int32_t rows = 0;
    int32_t rowBytes = 0;
    uint8_t* pixels = nullptr;            // a texture-heap buffer, rows packed
    const Detail::RectT<int>* rect = nullptr;  // null: the whole texture
    GLTexture* texture = nullptr;
    int32_t format = 8;                   // may differ from the texture's after a fall-back
    int32_t mode = 0;                     // 0 plain; else test for one colour; -666 no conversion exists
};

enum : int32_t { kLockNoConversion = -666 };

class GLTexture {
public:
    GLTexture() = default;
    ~GLTexture();
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    bool IsCreated() const { return name_ != nullptr; }
    GLuint Name() const { return name_ ? name_->glName : 0; }
    // Lets go of the GL name (deleting the GL texture when this was its last
    // holder and deleteGL is set; without a context it went with the context).
    void ReleaseName(bool deleteGL = true);

    bool Setup(int width, int height, int format, int clampToEdge, bool mipmaps, int minFilterMode,
               int magFilterMode);
    void SetMinFilterMode(int mode);
    void SetMagFilterMode(int mode);
    void Bind();

    bool LockAll(TextureLock& lock, bool testUniform);
    bool LockRect(TextureLock& lock, const Detail::RectT<int>* rect, bool testUniform);
    void Unlock(TextureLock& lock);

    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    int32_t state = 0;  // 0 own; shared single colour: 1, -1 transparent, -2 transparent mixed or empty
    int32_t format = 8;
    int32_t clampToEdge = 1;
    int32_t minFilterMode = 0;
    int32_t magFilterMode = 0;
    int32_t minFilterWanted = 0;
    int32_t minFilterApplied = 0;
    int32_t magFilterWanted = 0;
    int32_t magFilterApplied = 0;

private:
    friend class MonotoneCache;
    bool PrepareLock(TextureLock& lock);
    // Takes another texture's GL name and state.
    void ShareName(const GLTexture& other);

    GLTextureName* name_ = nullptr;
};

// The GL minification and magnification filters of a filter mode.
GLint MinFilterFor(int mode, int levels);
GLint MagFilterFor(int mode);

// The shared single-colour textures of one context.
class MonotoneCache {
public:
    MonotoneCache() = default;
    ~MonotoneCache();
    MonotoneCache(const MonotoneCache&) = delete;
    MonotoneCache& operator=(const MonotoneCache&) = delete;

    // Gives the lock's texture the cached texture of that colour, size,
    // format and mipmapping, making it first when there is none.
    void Acquire(uint32_t key, TextureLock& lock);
    // Deletes every cached texture; the context must be current.
    void Clear();
    // Drops the entries without touching GL.
    void Forget();
    bool IsEmpty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }

private:
    std::multimap<uint32_t, std::unique_ptr<GLTexture>> entries_;
};

} // namespace GPU
} // namespace Vorla
