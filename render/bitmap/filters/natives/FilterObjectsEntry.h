// render/bitmap/filters/natives/FilterObjectsEntry.h
//
// installFilterObjects: lets display objects' filters reach the filter
// objects (DisplayFilterHooks), and the records' reader that makes and
// frees nodes' lists, and the shader filter's interpreter. The platform library calls it at start-up.
#pragma once

void installFilterObjects();
