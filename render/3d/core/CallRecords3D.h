// render/3d/core/CallRecords3D.h
//
// The call records of the Context3D, IndexBuffer3D, VertexBuffer3D and
// Program3D natives, each with its class name, metric name and members in
// the order they are written. A native writes its record with
// record3DCall<callrecords::kName>(session, { values... }) after its
// argument checks (clear, the draws and Program3D.upload before the core's
// work, so a failing call is still recorded; the others after it).
// The texture natives' records (uploads, full uploads and disposes) and the
// Stage3D's context request follow the same form.
#pragma once

#include "render/3d/core/CallRecord3D.h"

namespace callrecords {

inline constexpr CallRecordSpec kContext3DConfigureBackBuffer { "Context3D_configureBackBuffer",
    ".3d.tx.Context3D.configureBackBuffer",
    { { "width", CallValueKind::Int }, { "height", CallValueKind::Int }, { "antialias", CallValueKind::Int },
        { "depthstencil", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kContext3DClear { "Context3D_clear", ".3d.tx.Context3D.clear",
    { { "red", CallValueKind::Double }, { "green", CallValueKind::Double }, { "blue", CallValueKind::Double },
        { "alpha", CallValueKind::Double }, { "depth", CallValueKind::Double },
        { "stencil", CallValueKind::Uint }, { "mask", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DDrawTriangles { "Context3D_drawTriangles",
    ".3d.tx.Context3D.drawTriangles",
    { { "indexBufferId", CallValueKind::Id }, { "firstIndex", CallValueKind::Int },
        { "numTriangles", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DDrawTrianglesInstanced { "Context3D_drawTrianglesInstanced",
    ".3d.tx.Context3D.drawTrianglesInstanced",
    { { "indexBufferId", CallValueKind::Id }, { "numInstances", CallValueKind::Int },
        { "firstIndex", CallValueKind::Int }, { "numTriangles", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DPresent { "Context3D_present", ".3d.tx.Context3D.present", {} };
inline constexpr CallRecordSpec kContext3DSetVertexBufferAt { "Context3D_setVertexBufferAt",
    ".3d.tx.Context3D.setVertexBufferAt",
    { { "index", CallValueKind::Int }, { "vertexBufferId", CallValueKind::Id },
        { "bufferOffset", CallValueKind::Int }, { "format", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DSetProgram { "Context3D_setProgram", ".3d.tx.Context3D.setProgram",
    { { "programId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DSetProgramConstantsDouble { "Context3D_setProgramConstantsDouble",
    ".3d.tx.Context3D.setProgramConstantsDouble",
    { { "programType", CallValueKind::Int }, { "firstRegister", CallValueKind::Uint },
        { "data", CallValueKind::Bytes }, { "numRegisters", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DSetProgramConstants { "Context3D_setProgramConstants",
    ".3d.tx.Context3D.setProgramConstants",
    { { "programType", CallValueKind::Int }, { "firstRegister", CallValueKind::Uint },
        { "data", CallValueKind::Bytes }, { "numRegisters", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DCreateIndexBuffer { "Context3D_createIndexBuffer",
    ".3d.tx.Context3D.createIndexBuffer",
    { { "count", CallValueKind::Int }, { "resultId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DCreateVertexBuffer { "Context3D_createVertexBuffer",
    ".3d.tx.Context3D.createVertexBuffer",
    { { "count", CallValueKind::Int }, { "dwordsPerVertex", CallValueKind::Int },
        { "resultId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DCreateVertexBufferForInstances {
    "Context3D_createVertexBufferForInstances", ".3d.tx.Context3D.createVertexBufferForInstances",
    { { "count", CallValueKind::Int }, { "dwordsPerVertex", CallValueKind::Int },
        { "instancesPerElement", CallValueKind::Int }, { "resultId", CallValueKind::Id } }
};
inline constexpr CallRecordSpec kContext3DCreateProgram { "Context3D_createProgram",
    ".3d.tx.Context3D.createProgram", { { "resultId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DCreateRectangleTexture { "Context3D_createRectangleTexture",
    ".3d.tx.Context3D.createRectangleTexture",
    { { "width", CallValueKind::Int }, { "height", CallValueKind::Int }, { "format", CallValueKind::Int },
        { "optimizeForRenderToTexture", CallValueKind::Bool }, { "resultId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DCreateTexture { "Context3D_createTexture",
    ".3d.tx.Context3D.createTexture",
    { { "width", CallValueKind::Int }, { "height", CallValueKind::Int }, { "format", CallValueKind::Int },
        { "optimizeForRenderToTexture", CallValueKind::Bool }, { "streamingLevels", CallValueKind::Uint },
        { "resultId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DCreateCubeTexture { "Context3D_createCubeTexture",
    ".3d.tx.Context3D.createCubeTexture",
    { { "size", CallValueKind::Int }, { "format", CallValueKind::Int },
        { "optimizeForRenderToTexture", CallValueKind::Bool }, { "streamingLevels", CallValueKind::Uint },
        { "resultId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DSetStencilActions { "Context3D_setStencilActions",
    ".3d.tx.Context3D.setStencilActions",
    { { "triangleFace", CallValueKind::Uint }, { "compareMode", CallValueKind::Uint },
        { "actionOnBothPass", CallValueKind::Uint }, { "actionOnDepthFail", CallValueKind::Uint },
        { "actionOnDepthPassStencilFail", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DSetStencilReferenceValue { "Context3D_setStencilReferenceValue",
    ".3d.tx.Context3D.setStencilReferenceValue",
    { { "referenceValue", CallValueKind::Uint }, { "readMask", CallValueKind::Uint },
        { "writeMask", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DSetDepthTest { "Context3D_setDepthTest",
    ".3d.tx.Context3D.setDepthTest",
    { { "depthMask", CallValueKind::Bool }, { "passCompareMode", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DSetScissorRectangle { "Context3D_setScissorRectangle",
    ".3d.tx.Context3D.setScissorRectangle",
    { { "x", CallValueKind::Int }, { "y", CallValueKind::Int }, { "w", CallValueKind::Int },
        { "h", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DSetTextureAt { "Context3D_setTextureAt",
    ".3d.tx.Context3D.setTextureAt",
    { { "sampler", CallValueKind::Int }, { "textureId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kContext3DSetSamplerStateAt { "Context3D_setSamplerStateAt",
    ".3d.tx.Context3D.setSamplerStateAt",
    { { "sampler", CallValueKind::Int }, { "wrapi", CallValueKind::Int }, { "filteri", CallValueKind::Int },
        { "mipfilteri", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DSetCulling { "Context3D_setCulling", ".3d.tx.Context3D.setCulling",
    { { "triangleFaceToCull", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DSetRenderToTexture { "Context3D_setRenderToTexture",
    ".3d.tx.Context3D.setRenderToTexture",
    { { "textureId", CallValueKind::Id }, { "enableDepthAndStencil", CallValueKind::Bool },
        { "surfaceSelector", CallValueKind::Uint }, { "antiAlias", CallValueKind::Uint },
        { "coloroutputindex", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kContext3DSetBlendFactors { "Context3D_setBlendFactors",
    ".3d.tx.Context3D.setBlendFactors",
    { { "sourceFactor", CallValueKind::Int }, { "destFactor", CallValueKind::Int } } };
inline constexpr CallRecordSpec kContext3DSetColorMask { "Context3D_setColorMask",
    ".3d.tx.Context3D.setColorMask",
    { { "red", CallValueKind::Bool }, { "green", CallValueKind::Bool }, { "blue", CallValueKind::Bool },
        { "alpha", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kContext3DDrawToBitmapData { "Context3D_drawToBitmapData",
    ".3d.tx.Context3D.drawToBitmapData", {} };
inline constexpr CallRecordSpec kIndexBuffer3DDispose { "IndexBuffer3D_dispose", ".3d.tx.IndexBuffer.dispose",
    { { "indexBufferId", CallValueKind::Id }, { "disposedByGC", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kIndexBuffer3DUpload32 { "IndexBuffer3D_upload32",
    ".3d.tx.IndexBuffer.upload32",
    { { "indexBufferId", CallValueKind::Id }, { "source", CallValueKind::Bytes },
        { "offset", CallValueKind::Int }, { "count", CallValueKind::Int } } };
inline constexpr CallRecordSpec kIndexBuffer3DUpload16 { "IndexBuffer3D_upload16",
    ".3d.tx.IndexBuffer.upload16",
    { { "indexBufferId", CallValueKind::Id }, { "source", CallValueKind::Bytes },
        { "offset", CallValueKind::Uint }, { "count", CallValueKind::Uint } } };
inline constexpr CallRecordSpec kProgram3DUpload { "Program3D_upload", ".3d.tx.Program3D.upload",
    { { "programId", CallValueKind::Id }, { "vertexProgram", CallValueKind::Bytes },
        { "fragmentProgram", CallValueKind::Bytes } } };
inline constexpr CallRecordSpec kVertexBuffer3DDispose { "VertexBuffer3D_dispose",
    ".3d.tx.VertexBuffer.dispose",
    { { "vertexBufferId", CallValueKind::Id }, { "disposedByGC", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kVertexBuffer3DUploadDouble { "VertexBuffer3D_uploadDouble",
    ".3d.tx.VertexBuffer.uploadDouble",
    { { "vertexBufferId", CallValueKind::Id }, { "source", CallValueKind::Bytes },
        { "startVertex", CallValueKind::Int }, { "countVertices", CallValueKind::Int } } };
inline constexpr CallRecordSpec kVertexBuffer3DUpload { "VertexBuffer3D_upload", ".3d.tx.VertexBuffer.upload",
    { { "vertexBufferId", CallValueKind::Id }, { "src", CallValueKind::Bytes },
        { "bytesPerVertex", CallValueKind::Uint }, { "startVertex", CallValueKind::Uint },
        { "numVertices", CallValueKind::Uint } } };

inline constexpr CallRecordSpec kProgram3DDispose { "Program3D_dispose", ".3d.tx.Program3D.dispose",
    { { "programId", CallValueKind::Id }, { "disposedByGC", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kStage3DRequestContext3D { "Stage3D_requestContext3D",
    ".3d.tx.Stage3D.requestContext3D",
    { { "mode", CallValueKind::Int }, { "profile", CallValueKind::Int } } };

inline constexpr CallRecordSpec kTexture3DUpload { "Texture3D_upload", ".3d.tx.Texture.Upload",
    { { "textureId", CallValueKind::Id }, { "srcdata", CallValueKind::Bytes },
        { "srcbytesperline", CallValueKind::Int }, { "srcformat", CallValueKind::Int },
        { "srccompressedformat", CallValueKind::Int }, { "srcw", CallValueKind::Int },
        { "srch", CallValueKind::Int }, { "inverted", CallValueKind::Bool },
        { "miplevel", CallValueKind::Int } } };
inline constexpr CallRecordSpec kTexture3DBeginFullUpload { "Texture3D_beginFullUpload",
    ".3d.tx.Texture.beginFullUpload", { { "textureId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kTexture3DEndFullUpload { "Texture3D_endFullUpload",
    ".3d.tx.Texture.endFullUpload", { { "textureId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kTexture3DDispose { "Texture3D_dispose", ".3d.tx.Texture.dispose",
    { { "textureId", CallValueKind::Id }, { "disposedByGC", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kCubeTexture3DUpload { "CubeTexture3D_upload", ".3d.tx.CubeTexture.Upload",
    { { "textureId", CallValueKind::Id }, { "srcdata", CallValueKind::Bytes },
        { "srcbytesperline", CallValueKind::Int }, { "srcformat", CallValueKind::Int },
        { "srccompressedformat", CallValueKind::Int }, { "srcw", CallValueKind::Int },
        { "srch", CallValueKind::Int }, { "inverted", CallValueKind::Bool },
        { "miplevel", CallValueKind::Int }, { "side", CallValueKind::Int } } };
inline constexpr CallRecordSpec kCubeTexture3DBeginFullUpload { "CubeTexture3D_beginFullUpload",
    ".3d.tx.CubeTexture.beginFullUpload", { { "textureId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kCubeTexture3DEndFullUpload { "CubeTexture3D_endFullUpload",
    ".3d.tx.CubeTexture.endFullUpload", { { "textureId", CallValueKind::Id } } };
inline constexpr CallRecordSpec kCubeTexture3DDispose { "CubeTexture3D_dispose", ".3d.tx.CubeTexture.dispose",
    { { "textureId", CallValueKind::Id }, { "disposedByGC", CallValueKind::Bool } } };
inline constexpr CallRecordSpec kRectangleTexture3DUpload {
    "RectangleTexture3D_upload", ".3d.tx.RectangleTexture.Upload",
    { { "textureId", CallValueKind::Id }, { "srcdata", CallValueKind::Bytes },
        { "srcbytesperline", CallValueKind::Int }, { "srcformat", CallValueKind::Int },
        { "srcw", CallValueKind::Int }, { "srch", CallValueKind::Int }, { "inverted", CallValueKind::Bool } }
};
inline constexpr CallRecordSpec kRectangleTexture3DDispose { "RectangleTexture3D_dispose",
    ".3d.tx.RectangleTexture.dispose",
    { { "textureId", CallValueKind::Id }, { "disposedByGC", CallValueKind::Bool } } };

} // namespace callrecords
