/*
 * Sets the App's framing, view and projection for the snapshot. FrameAllAround fills app.framing
 * and the pivot. PlaceCamera and UseOrthographicProjection then read app.framing as it stands, so
 * framing must come first when views go around the model.
 */
#include "tools/snapshot/snapshot_camera.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "graphics/orbit.h"

void FrameAllAround(App& app)
{
    const int played = app.model->animationCount > 0 ? app.animationControls.animationIndex : -1;
    ModelBounds bounds = AnimatedBounds(*app.model, played, app.graphics.worldMatrix);
    if (!bounds.empty) {
        const float halfX = (bounds.maximum.x - bounds.minimum.x) * 0.5f;
        const float halfZ = (bounds.maximum.z - bounds.minimum.z) * 0.5f;
        const float centreX = bounds.minimum.x + halfX;
        const float centreZ = bounds.minimum.z + halfZ;
        // Half the diagonal of the XZ box. A 2 by 2 box gives a radius of √2 ≈ 1.41, so the
        // widened square of side 2.83 holds the box from any yaw; Y is left as it was.
        const float radius = std::sqrt(halfX * halfX + halfZ * halfZ);
        bounds.minimum.x = centreX - radius;
        bounds.maximum.x = centreX + radius;
        bounds.minimum.z = centreZ - radius;
        bounds.maximum.z = centreZ + radius;
    }
    app.framing = FrameBounds(bounds, kFieldOfView, app.graphics.AspectRatio());
    app.graphics.SetProjection(app.framing.nearPlane, app.framing.farPlane);
    app.pivot = app.framing.centre;
}

void PlaceCamera(App& app, float yaw, float pitch, bool lightTurns)
{
    const Framing& framing = app.framing;
    app.pivot = framing.centre;
    ViewFromAngles(&app.graphics.camera, framing.centre, framing.distance, yaw, pitch);
    app.graphics.RebuildView();
    if (lightTurns) {
        // The light's offset from the centre, turned about the upright axis with the eye.
        const D3DXVECTOR3 offset(framing.lightPosition.x - framing.centre.x, framing.lightPosition.y - framing.centre.y,
                                 framing.lightPosition.z - framing.centre.z);
        const float c = std::cos(yaw);
        const float s = std::sin(yaw);
        // The XZ offset is rotated about the upright axis by yaw; the light's height stays where
        // the framing put it.
        app.graphics.light.SetPosition(framing.centre.x + offset.x * c + offset.z * s, framing.lightPosition.y,
                                       framing.centre.z - offset.x * s + offset.z * c);
    }
}

void UseOrthographicProjection(App& app)
{
    // The height the perspective spans at the framing distance, 2·distance·tan(fov/2); the width
    // follows from the aspect ratio, so the framed centre looks the same size in both projections.
    const float height = 2.0f * app.framing.distance * std::tan(kFieldOfView * 0.5f);
    D3DXMatrixOrthoLH(&app.graphics.projectionMatrix, height * app.graphics.AspectRatio(), height,
                      app.framing.nearPlane, app.framing.farPlane);
}
