#pragma once

// The fixed object type codes, one row each, in code order:
//   X(code, constant, name, kind, decoder)
// constant: the type's constant is kType<constant>;
// name: the type's name, written as the type of its entities;
// kind: how the object loop reads the type's objects:
//   entity: as an entity, handed to the block bookkeeping (BLOCK, ENDBLK) or
//     to the entity dispatcher;
//   unconverted_entity: as an entity that no decoder converts: the
//     dispatcher counts it as not converted, so that it is skipped (an
//     ATTDEF of a block, the template of its inserts' attributes, is passed
//     over uncounted);
//   table_record: as a record, by the table-record decoders;
//   object: as an object;
// decoder: for an entity the dispatcher reads, the EntityDecoder member
//   decode_<decoder> that reads it.
#define DWG_OBJECT_TYPES(X)                                           \
  X(1, Text, "TEXT", entity, text)                                    \
  X(2, Attrib, "ATTRIB", entity, attrib)                              \
  X(3, Attdef, "ATTDEF", unconverted_entity)                          \
  X(4, Block, "BLOCK", entity)                                        \
  X(5, EndBlock, "ENDBLK", entity)                                    \
  X(6, Seqend, "SEQEND", entity, seqend)                              \
  X(7, Insert, "INSERT", entity, insert)                              \
  X(8, Minsert, "MINSERT", entity, minsert)                           \
  X(10, Vertex2d, "VERTEX_2D", entity, vertex_2d)                     \
  X(11, Vertex3d, "VERTEX_3D", entity, vertex_3d)                     \
  X(12, VertexMesh, "VERTEX_MESH", entity, vertex_3d)                 \
  X(13, VertexPface, "VERTEX_PFACE", entity, vertex_3d)               \
  X(14, VertexPfaceFace, "VERTEX_PFACE_FACE", entity, polyface_face)  \
  X(15, Polyline2d, "POLYLINE_2D", entity, polyline_2d)               \
  X(16, Polyline3d, "POLYLINE_3D", entity, polyline_3d)               \
  X(17, Arc, "ARC", entity, arc)                                      \
  X(18, Circle, "CIRCLE", entity, circle)                             \
  X(19, Line, "LINE", entity, line)                                   \
  X(20, DimensionOrdinate, "DIMENSION_ORDINATE", entity, dimension)   \
  X(21, DimensionLinear, "DIMENSION_LINEAR", entity, dimension)       \
  X(22, DimensionAligned, "DIMENSION_ALIGNED", entity, dimension)     \
  X(23, DimensionAngular3Pt, "DIMENSION_ANG3PT", entity, dimension)   \
  X(24, DimensionAngular2Line, "DIMENSION_ANG2LN", entity, dimension) \
  X(25, DimensionRadius, "DIMENSION_RADIUS", entity, dimension)       \
  X(26, DimensionDiameter, "DIMENSION_DIAMETER", entity, dimension)   \
  X(27, Point, "POINT", entity, point)                                \
  X(28, Face3d, "3DFACE", entity, face3d)                             \
  X(29, PolylinePface, "POLYLINE_PFACE", entity, polyface)            \
  X(30, PolylineMesh, "POLYLINE_MESH", entity, polyline_mesh)         \
  X(31, Solid, "SOLID", entity, solid)                                \
  X(32, Trace, "TRACE", entity, solid)                                \
  X(33, Shape, "SHAPE", entity, shape)                                \
  X(34, Viewport, "VIEWPORT", entity, viewport)                       \
  X(35, Ellipse, "ELLIPSE", entity, ellipse)                          \
  X(36, Spline, "SPLINE", entity, spline)                             \
  X(37, Region, "REGION", unconverted_entity)                         \
  X(38, Solid3d, "3DSOLID", unconverted_entity)                       \
  X(39, Body, "BODY", unconverted_entity)                             \
  X(40, Ray, "RAY", entity, ray)                                      \
  X(41, Xline, "XLINE", entity, xline)                                \
  X(42, Dictionary, "DICTIONARY", object)                             \
  X(43, OleFrame, "OLEFRAME", unconverted_entity)                     \
  X(44, Mtext, "MTEXT", entity, mtext)                                \
  X(45, Leader, "LEADER", entity, leader)                             \
  X(46, Tolerance, "TOLERANCE", entity, tolerance)                    \
  X(47, Mline, "MLINE", entity, mline)                                \
  X(48, BlockControl, "BLOCK_CONTROL", object)                        \
  X(49, BlockHeader, "BLOCK_HEADER", object)                          \
  X(50, LayerControl, "LAYER_CONTROL", object)                        \
  X(51, Layer, "LAYER", table_record)                                 \
  X(52, StyleControl, "STYLE_CONTROL", object)                        \
  X(53, Style, "STYLE", table_record)                                 \
  X(56, LinetypeControl, "LTYPE_CONTROL", object)                     \
  X(57, Linetype, "LTYPE", table_record)                              \
  X(60, ViewControl, "VIEW_CONTROL", object)                          \
  X(61, View, "VIEW", object)                                         \
  X(62, UcsControl, "UCS_CONTROL", object)                            \
  X(64, VportControl, "VPORT_CONTROL", object)                        \
  X(65, Vport, "VPORT", table_record)                                 \
  X(66, AppidControl, "APPID_CONTROL", object)                        \
  X(67, Appid, "APPID", object)                                       \
  X(68, DimStyleControl, "DIMSTYLE_CONTROL", object)                  \
  X(69, DimStyle, "DIMSTYLE", table_record)                           \
  X(70, VpEntHdrControl, "VP_ENT_HDR_CONTROL", object)                \
  X(71, VpEntHdr, "VP_ENT_HDR", object)                               \
  X(72, Group, "GROUP", object)                                       \
  X(73, MlineStyle, "MLINESTYLE", object)                             \
  X(74, Ole2Frame, "OLE2FRAME", unconverted_entity)                   \
  X(77, LwPolyline, "LWPOLYLINE", entity, lw_polyline)                \
  X(78, Hatch, "HATCH", entity, hatch)                                \
  X(79, Xrecord, "XRECORD", object)                                   \
  X(80, Placeholder, "ACDBPLACEHOLDER", object)                       \
  X(82, Layout, "LAYOUT", object)                                     \
  X(498, ProxyEntity, "ACAD_PROXY_ENTITY", unconverted_entity)        \
  X(499, ProxyObject, "PROXY_OBJECT", object)
