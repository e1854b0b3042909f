// Natives of the libgentest fixture library that the VM-side test defines;
// the generator scans this file to learn which natives are written.
#pragma once
