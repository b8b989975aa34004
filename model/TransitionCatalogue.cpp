#include "model/TransitionUnit.h"

// The transition catalogue, row by row. Names are shown to the user and row numbers are stored
// in show files: both stay exactly as they are, spellings included.
const std::array<TTransitionElement, TransitionRowCount> TransitionCatalogue{{
    {"Dissolve", ttBlend, 0, 0, 0x0001},                                         // 0
    {"Blocks Random", ttBlock, 0, 0, 0x021B},                                    // 1
    {"Blocks Scattered", ttBlock, 1, 0, 0x021B},                                 // 2
    {"Blocks by Row Random", ttBlock, 2, 0, 0x021B},                             // 3
    {"Blocks by Row from UL", ttBlock, 2, 1, 0x021B},                            // 4
    {"Blocks by Row from LR", ttBlock, 2, 2, 0x021B},                            // 5
    {"Blocks by Row from LL", ttBlock, 2, 3, 0x021B},                            // 6
    {"Blocks by Row from UR", ttBlock, 2, 4, 0x021B},                            // 7
    {"Blocks by Column from UL", ttBlock, 2, 5, 0x021B},                         // 8
    {"Blocks by Column from LR", ttBlock, 2, 6, 0x021B},                         // 9
    {"Blocks by Column from UR", ttBlock, 2, 7, 0x021B},                         // 10
    {"Blocks by Column from LL", ttBlock, 2, 8, 0x021B},                         // 11
    {"Snake Rows Random", ttBlock, 3, 0, 0x021B},                                // 12
    {"Snake Rows from UL", ttBlock, 3, 1, 0x021B},                               // 13
    {"Snake Rows from LR", ttBlock, 3, 2, 0x021B},                               // 14
    {"Snake Columns from UL", ttBlock, 3, 3, 0x021B},                            // 15
    {"Snake Columns from LR", ttBlock, 3, 4, 0x021B},                            // 16
    {"Spiral Blocks Random", ttBlock, 4, 0, 0x021B},                             // 17
    {"Spiral Blocks from UL", ttBlock, 4, 1, 0x021B},                            // 18
    {"Spiral Blocks from Center Left", ttBlock, 4, 2, 0x021B},                   // 19
    {"Spiral Blocks from UR", ttBlock, 4, 3, 0x021B},                            // 20
    {"Spiral Blocks from Center Right", ttBlock, 4, 4, 0x021B},                  // 21
    {"Circle Random", ttCircle, 1, 0, 0x0407},                                   // 22
    {"Circle Out", ttCircle, 1, 1, 0x0407},                                      // 23
    {"Circle In", ttCircle, 1, 2, 0x0407},                                       // 24
    {"Circle from Random Corner", ttCircle, 2, 0, 0x0407},                       // 25
    {"Circle From UL", ttCircle, 2, 1, 0x0407},                                  // 26
    {"Circle From LR", ttCircle, 2, 2, 0x0407},                                  // 27
    {"Circle From LL", ttCircle, 2, 3, 0x0407},                                  // 28
    {"Circle From UR", ttCircle, 2, 4, 0x0407},                                  // 29
    {"Circle Toward UL", ttCircle, 2, 5, 0x0407},                                // 30
    {"Circle Toward LR", ttCircle, 2, 6, 0x0407},                                // 31
    {"Circle Toward LL", ttCircle, 2, 7, 0x0407},                                // 32
    {"Circle Toward UR", ttCircle, 2, 8, 0x0407},                                // 33
    {"Circle from Random Side", ttCircle, 3, 0, 0x0407},                         // 34
    {"Circle From Left", ttCircle, 3, 1, 0x0407},                                // 35
    {"Circle From Right", ttCircle, 3, 2, 0x0407},                               // 36
    {"Circle From Top", ttCircle, 3, 3, 0x0407},                                 // 37
    {"Circle From Bottom", ttCircle, 3, 4, 0x0407},                              // 38
    {"Circle Toward Left", ttCircle, 3, 5, 0x0407},                              // 39
    {"Circle Toward Right", ttCircle, 3, 6, 0x0407},                             // 40
    {"Circle Toward Top", ttCircle, 3, 7, 0x0407},                               // 41
    {"Circle Toward Bottom", ttCircle, 3, 8, 0x0407},                            // 42
    {"Diagonal Wipe Random", ttDiagonal, 0, 0, 0x0407},                          // 43
    {"Diagonal Wipe Single Random", ttDiagonal, 1, 0, 0x0407},                   // 44
    {"Diagonal Wipe from UL", ttDiagonal, 1, 1, 0x0407},                         // 45
    {"Diagonal Wipe from LR", ttDiagonal, 1, 2, 0x0407},                         // 46
    {"Diagonal Wipe from LL", ttDiagonal, 1, 3, 0x0407},                         // 47
    {"Diagonal Wipe from UR", ttDiagonal, 1, 4, 0x0407},                         // 48
    {"Diagonal Wipe Double Random", ttDiagonal, 2, 0, 0x0007},                   // 49
    {"Diagonal Wipe from UL/LR", ttDiagonal, 2, 1, 0x0007},                      // 50
    {"Diagonal Wipe from UR/LL", ttDiagonal, 2, 2, 0x0007},                      // 51
    {"Diagonal Wipe to UL/LR", ttDiagonal, 2, 3, 0x0007},                        // 52
    {"Diagonal Wipe to UR/LL", ttDiagonal, 2, 4, 0x0007},                        // 53
    {"Drip", ttDrip, 0, 0, 0x0021},                                              // 54
    {"(no effect)", ttFlickerFree, 0, 0, 0x0000},                                // 55
    {"Fuse - Random", ttFuse, 0, 0, 0x0003},                                     // 56
    {"Spray", ttFuse, 1, 0, 0x0003},                                             // 57
    {"Horizontal Louvres Down", ttFuse, 2, 0, 0x0003},                           // 58
    {"Horizontal Louvres Up", ttFuse, 3, 0, 0x0003},                             // 59
    {"Vertical Louvres Right", ttFuse, 4, 0, 0x0003},                            // 60
    {"Vertical Louvres Left", ttFuse, 5, 0, 0x0003},                             // 61
    {"Checks Right/Down", ttFuse, 6, 0, 0x0003},                                 // 62
    {"Checks Left/Up", ttFuse, 7, 0, 0x0003},                                    // 63
    {"Spiral Checks Clockwise", ttFuse, 8, 0, 0x0003},                           // 64
    {"Spiral Checks Counterclockwise", ttFuse, 9, 0, 0x0003},                    // 65
    {"Diagonal Louvres Right/Up", ttFuse, 10, 0, 0x0003},                        // 66
    {"Diagonal Louvres Left/Down", ttFuse, 11, 0, 0x0003},                       // 67
    {"Diagonal Louvres Right/Down", ttFuse, 12, 0, 0x0003},                      // 68
    {"Diagonal Louvres Left/Up", ttFuse, 13, 0, 0x0003},                         // 69
    {"Push", ttPush, 0, 0, 0x0021},                                              // 70
    {"Radial - Random", ttRadial, 1, 0, 0x0407},                                 // 71
    {"Radial - Clockwise from Top", ttRadial, 1, 1, 0x0407},                     // 72
    {"Radial - Counterlockwise from Top", ttRadial, 1, 2, 0x0407},               // 73
    {"Radial - Clockwise from Right", ttRadial, 1, 3, 0x0407},                   // 74
    {"Radial - Counterlockwise from Right", ttRadial, 1, 4, 0x0407},             // 75
    {"Radial - Clockwise from Bottom", ttRadial, 1, 5, 0x0407},                  // 76
    {"Radial - Counterlockwise from Bottom", ttRadial, 1, 6, 0x0407},            // 77
    {"Radial - Clockwise from Left", ttRadial, 1, 7, 0x0407},                    // 78
    {"Radial - Counterlockwise from Left", ttRadial, 1, 8, 0x0407},              // 79
    {"Double Radial - Random", ttRadial, 2, 0, 0x0407},                          // 80
    {"Double Radial - Clockwise from Top/Bottom", ttRadial, 2, 1, 0x0407},       // 81
    {"Double Radial - Counterlockwise from Top/Bottom", ttRadial, 2, 2, 0x0407}, // 82
    {"Double Radial - Clockwise from Sides", ttRadial, 2, 3, 0x0407},            // 83
    {"Double Radial - Counterlockwise from Sides", ttRadial, 2, 4, 0x0407},      // 84
    {"Double Radial - Bidirectional from Top", ttRadial, 2, 5, 0x0407},          // 85
    {"Double Radial - Bidirectional from Bottom", ttRadial, 2, 6, 0x0407},       // 86
    {"Double Radial - Bidirectional from Right", ttRadial, 2, 7, 0x0407},        // 87
    {"Double Radial - Bidirectional from Left", ttRadial, 2, 8, 0x0407},         // 88
    {"Quad Radial - Random", ttRadial, 3, 0, 0x0407},                            // 89
    {"Pinwheel - Clockwise", ttRadial, 3, 1, 0x0407},                            // 90
    {"Pinwheel - Counterclockwise", ttRadial, 3, 2, 0x0407},                     // 91
    {"Quad Radial - Split from Top/Bottom", ttRadial, 3, 3, 0x0407},             // 92
    {"Quad Radial - Split from Left/Right", ttRadial, 3, 4, 0x0407},             // 93
    {"Quad Radial - Out from Left, In to Right", ttRadial, 3, 5, 0x0407},        // 94
    {"Quad Radial - Out from Right, In to Left", ttRadial, 3, 6, 0x0407},        // 95
    {"Quad Radial - Out from Top, In to Bottom", ttRadial, 3, 7, 0x0407},        // 96
    {"Quad Radial - Out from Bottom, In to Top", ttRadial, 3, 8, 0x0407},        // 97
    {"Diametric - Random at Edge", ttRadial, 4, 0, 0x0407},                      // 98
    {"Diametric - Clockwise at Left", ttRadial, 4, 1, 0x0407},                   // 99
    {"Diametric - Counterlockwise at Left", ttRadial, 4, 2, 0x0407},             // 100
    {"Diametric - Counterlockwise at Right", ttRadial, 4, 3, 0x0407},            // 101
    {"Diametric - Clockwise at Right", ttRadial, 4, 4, 0x0407},                  // 102
    {"Diametric - Counterclockwise at Top", ttRadial, 4, 5, 0x0407},             // 103
    {"Diametric - Clockwise at Top", ttRadial, 4, 6, 0x0407},                    // 104
    {"Diametric - Clockwise at Bottom", ttRadial, 4, 7, 0x0407},                 // 105
    {"Diametric - Counterlockwise at Bottom", ttRadial, 4, 8, 0x0407},           // 106
    {"Dbl Diametric - Random at Edge", ttRadial, 5, 0, 0x0407},                  // 107
    {"Dbl Diametric - Clockwise at Left", ttRadial, 5, 1, 0x0407},               // 108
    {"Dbl Diametric - Counterlockwise at Left", ttRadial, 5, 2, 0x0407},         // 109
    {"Dbl Diametric - In at Left", ttRadial, 5, 3, 0x0407},                      // 110
    {"Dbl Diametric - Out at Left", ttRadial, 5, 4, 0x0407},                     // 111
    {"Dbl Diametric - Counterclockwise at Right", ttRadial, 5, 5, 0x0407},       // 112
    {"Dbl Diametric - Clockwise at Right", ttRadial, 5, 6, 0x0407},              // 113
    {"Dbl Diametric - In at Right", ttRadial, 5, 7, 0x0407},                     // 114
    {"Dbl Diametric - Out at Right", ttRadial, 5, 8, 0x0407},                    // 115
    {"Dbl Diametric - Counterclockwise at Top", ttRadial, 5, 9, 0x0407},         // 116
    {"Dbl Diametric - Clockwise at Top", ttRadial, 5, 10, 0x0407},               // 117
    {"Dbl Diametric - In at Top", ttRadial, 5, 11, 0x0407},                      // 118
    {"Dbl Diametric - Out at Top", ttRadial, 5, 12, 0x0407},                     // 119
    {"Dbl Diametric - Clockwise at Bottom", ttRadial, 5, 13, 0x0407},            // 120
    {"Dbl Diametric - Counterclockwise at Bottom", ttRadial, 5, 14, 0x0407},     // 121
    {"Dbl Diametric - In at Bottom", ttRadial, 5, 15, 0x0407},                   // 122
    {"Dbl Diametric - Out at Bottom", ttRadial, 5, 16, 0x0407},                  // 123
    {"Diametric - Random at Corner", ttRadial, 6, 0, 0x0407},                    // 124
    {"Diametric - Clockwise at UL", ttRadial, 6, 1, 0x0407},                     // 125
    {"Diametric - Counterlockwise at UL", ttRadial, 6, 2, 0x0407},               // 126
    {"Diametric - Counterclockwise at UR", ttRadial, 6, 3, 0x0407},              // 127
    {"Diametric - Clockwise at UR", ttRadial, 6, 4, 0x0407},                     // 128
    {"Diametric - Clockwise at LL", ttRadial, 6, 5, 0x0407},                     // 129
    {"Diametric - Counterclockwise at LL", ttRadial, 6, 6, 0x0407},              // 130
    {"Diametric - Clockwise at LR", ttRadial, 6, 7, 0x0407},                     // 131
    {"Diametric - Counterlockwise at LR", ttRadial, 6, 8, 0x0407},               // 132
    {"Dbl Diametric - Random at Corner", ttRadial, 7, 0, 0x0407},                // 133
    {"Dbl Diametric - Clockwise at UL", ttRadial, 7, 1, 0x0407},                 // 134
    {"Dbl Diametric - Counterlockwise at UL", ttRadial, 7, 2, 0x0407},           // 135
    {"Dbl Diametric - In at UL", ttRadial, 7, 3, 0x0407},                        // 136
    {"Dbl Diametric - Out at UL", ttRadial, 7, 4, 0x0407},                       // 137
    {"Dbl Diametric - Counterclockwise at UR", ttRadial, 7, 5, 0x0407},          // 138
    {"Dbl Diametric - Clockwise at UR", ttRadial, 7, 6, 0x0407},                 // 139
    {"Dbl Diametric - In at UR", ttRadial, 7, 7, 0x0407},                        // 140
    {"Dbl Diametric - Out at UR", ttRadial, 7, 8, 0x0407},                       // 141
    {"Dbl Diametric - Clockwise at LL", ttRadial, 7, 9, 0x0407},                 // 142
    {"Dbl Diametric - Counterclockwise at LL", ttRadial, 7, 10, 0x0407},         // 143
    {"Dbl Diametric - In at LL", ttRadial, 7, 11, 0x0407},                       // 144
    {"Dbl Diametric - Out at LL", ttRadial, 7, 12, 0x0407},                      // 145
    {"Dbl Diametric - Clockwise at LR", ttRadial, 7, 13, 0x0407},                // 146
    {"Dbl Diametric - Counterclockwise at LR", ttRadial, 7, 14, 0x0407},         // 147
    {"Dbl Diametric - In at LR", ttRadial, 7, 15, 0x0407},                       // 148
    {"Dbl Diametric - Out at LR", ttRadial, 7, 16, 0x0407},                      // 149
    {"Slide", ttSlide, 0, 0, 0x20E1},                                            // 150
    {"Wipe", ttWipe, 0, 0, 0x0161},                                              // 151
    {"Interlaced Random", ttInterlaced, 0, 0, 0x0407},                           // 152
    {"Interlaced Top/Bottom", ttInterlaced, 1, 1, 0x0407},                       // 153
    {"Interlaced Left/Right", ttInterlaced, 1, 2, 0x0407},                       // 154
    {"Interlaced Bounce Bottom", ttInterlaced, 1, 3, 0x0407},                    // 155
    {"Interlaced Bounce Top", ttInterlaced, 1, 4, 0x0407},                       // 156
    {"Interlaced Bounce Right", ttInterlaced, 1, 5, 0x0407},                     // 157
    {"Interlaced Bounce Left", ttInterlaced, 1, 6, 0x0407},                      // 158
    {"Interlaced Twice Top", ttInterlaced, 1, 7, 0x0407},                        // 159
    {"Interlaced Twice Bottom", ttInterlaced, 1, 8, 0x0407},                     // 160
    {"Interlaced Twice Left", ttInterlaced, 1, 9, 0x0407},                       // 161
    {"Interlaced Twice Right", ttInterlaced, 1, 10, 0x0407},                     // 162
    {"Interlaced Tunnel", ttInterlaced, 2, 1, 0x0407},                           // 163
    {"Roll", ttRoll, 0, 0, 0x1921},                                              // 164
    {"Waterfall", ttWaterfall, 0, 0, 0x0021},                                    // 165
    {"Pan/Slide", ttPan, 0, 0, 0x0023},                                          // 166
    {"Pan/Push", ttPan, 1, 0, 0x0023},                                           // 167
    {"Float In", ttFloat, 0, 0, 0x0023},                                         // 168
    {"Float Through", ttFloat, 1, 0, 0x0023},                                    // 169
    {"Zoom", ttZoom, 0, 0, 0x4000},                                              // 170
}};
