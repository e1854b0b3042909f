// media/video/natives/LegacyVideoAttachments.h
//
// The sources a legacy Video shows: a legacy NetStream draws its pictures
// on the Video's node as it does on a newer Video's, and a Camera draws its
// frames there. Registered for the legacy Video natives at start-up.
#pragma once

void installLegacyVideoSources();
