#pragma once

#include <cstdint>

namespace dwg {

// Fixed DWG object type codes the readers test by name. Codes of 500 and more
// are class numbers.
inline constexpr std::int32_t kTypeText = 1;
inline constexpr std::int32_t kTypeAttrib = 2;
inline constexpr std::int32_t kTypeAttdef = 3;
inline constexpr std::int32_t kTypeBlock = 4;
inline constexpr std::int32_t kTypeEndBlock = 5;
inline constexpr std::int32_t kTypeSeqend = 6;
inline constexpr std::int32_t kTypeInsert = 7;
inline constexpr std::int32_t kTypeMinsert = 8;
inline constexpr std::int32_t kTypeVertex2d = 10;
inline constexpr std::int32_t kTypeVertex3d = 11;
inline constexpr std::int32_t kTypeVertexMesh = 12;
inline constexpr std::int32_t kTypeVertexPface = 13;
inline constexpr std::int32_t kTypeVertexPfaceFace = 14;
inline constexpr std::int32_t kTypePolyline2d = 15;
inline constexpr std::int32_t kTypePolyline3d = 16;
inline constexpr std::int32_t kTypeArc = 17;
inline constexpr std::int32_t kTypeCircle = 18;
inline constexpr std::int32_t kTypeLine = 19;
inline constexpr std::int32_t kTypeDimensionOrdinate = 20;
inline constexpr std::int32_t kTypeDimensionLinear = 21;
inline constexpr std::int32_t kTypeDimensionAligned = 22;
inline constexpr std::int32_t kTypeDimensionAngular3Pt = 23;
inline constexpr std::int32_t kTypeDimensionAngular2Line = 24;
inline constexpr std::int32_t kTypeDimensionRadius = 25;
inline constexpr std::int32_t kTypeDimensionDiameter = 26;
inline constexpr std::int32_t kTypePoint = 27;
inline constexpr std::int32_t kTypeFace3d = 28;
inline constexpr std::int32_t kTypePolylinePface = 29;
inline constexpr std::int32_t kTypePolylineMesh = 30;
inline constexpr std::int32_t kTypeSolid = 31;
inline constexpr std::int32_t kTypeTrace = 32;
inline constexpr std::int32_t kTypeShape = 33;
inline constexpr std::int32_t kTypeViewport = 34;
inline constexpr std::int32_t kTypeEllipse = 35;
inline constexpr std::int32_t kTypeSpline = 36;
inline constexpr std::int32_t kTypeRay = 40;
inline constexpr std::int32_t kTypeXline = 41;
inline constexpr std::int32_t kTypeDictionary = 42;
inline constexpr std::int32_t kTypeDictionaryWithDefault = 43;
inline constexpr std::int32_t kTypeMtext = 44;
inline constexpr std::int32_t kTypeLeader = 45;
inline constexpr std::int32_t kTypeTolerance = 46;
inline constexpr std::int32_t kTypeMline = 47;
inline constexpr std::int32_t kTypeBlockHeader = 49;
inline constexpr std::int32_t kTypeLayer = 51;
inline constexpr std::int32_t kTypeStyle = 53;
inline constexpr std::int32_t kTypeLinetype = 57;
inline constexpr std::int32_t kTypeVport = 65;
inline constexpr std::int32_t kTypeDimStyle = 69;
inline constexpr std::int32_t kTypeXrecord = 70;
inline constexpr std::int32_t kTypeLwPolyline = 77;
inline constexpr std::int32_t kTypeHatch = 78;
inline constexpr std::int32_t kTypeXrecordAlternate = 79;  // also XRECORD in the type table
inline constexpr std::int32_t kTypeLayout = 82;
inline constexpr std::int32_t kFirstClassType = 500;

}  // namespace dwg
