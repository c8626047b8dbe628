// A clean engine world for the model reader's tests, whose texture loader records each request and
// hands back the prepared texture without touching a file or GL.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/model/model.h"
#include "engine/texture.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "tests/engine/mesh_fixture.h"
#include "tests/engine/model/b3d_writer.h"

class ModelWorld : public MeshWorld {
 protected:
  struct TextureRequest {
    std::string file;
    int flags;
    std::string folder;  // the current folder when it was asked for
  };

  struct Result {
    std::shared_ptr<TMesh> mesh;
    std::string error;  // empty when the read raised nothing
  };

  void SetUp() override {
    MeshWorld::SetUp();
    previous_loader_ = TModel::SetTextureLoader([this](const std::string& file, int flags, std::shared_ptr<TTexture> texture) {
      requests_.push_back({file, flags, platform::CurrentFolder()});
      texture->file = file;
      texture->flags = flags;
      return texture;
    });
  }
  void TearDown() override {
    TModel::SetTextureLoader(previous_loader_);
    MeshWorld::TearDown();
  }

  static Result Read(const std::vector<uint8_t>& bytes, TEntity* parent = nullptr) {
    auto stream = platform::LittleEndianStream::FromBytes(bytes);
    try {
      return {TModel::ReadB3D(*stream, parent), ""};
    } catch (const std::runtime_error& error) {
      return {nullptr, error.what()};
    }
  }

  // True for the messages a read may fail with: the reader's two and the stream's read error.
  static bool IsReaderError(const std::string& error) {
    return error == TModel::kInvalidFile || error == TModel::kInvalidVersion ||
           error.rfind("Error reading from stream", 0) == 0;
  }

  std::vector<TextureRequest> requests_;

 private:
  TModel::TextureLoader previous_loader_;
};
