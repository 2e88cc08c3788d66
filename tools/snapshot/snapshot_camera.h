// Where the snapshot's camera stands: the viewer's start view, a view by angles about the
// framed centre, views all around the model (framed so that it fits from every yaw, the light
// turning with the eye so every side is lit alike), and a parallel projection.
#pragma once

class App;

// Frames the played animation so that the model fits the picture from any yaw: its bounds
// widened to the upright cylinder around them.
void FrameAllAround(App& app);

// Puts the eye at the framing's distance from its centre, turned by yaw and pitch (radians)
// from the front. With lightTurns the light keeps its place relative to the eye.
void PlaceCamera(App& app, float yaw, float pitch, bool lightTurns);

// A parallel projection that shows at the framed centre what the perspective shows there.
void UseOrthographicProjection(App& app);
