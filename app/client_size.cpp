// Following the client size: after the window is resized or maximised, the back buffer, the
// off-screen target, the viewport and the projection take the new size before the next frame,
// so the picture is neither stretched nor cut and the outlines keep their width in pixels.
#include "app/app.h"

void App::FollowClientSize()
{
    if (width <= 0 || height <= 0 || (width == graphics.width && height == graphics.height)) {
        return;
    }
    // The off-screen target lives in the default pool: it goes before the device is reset
    // and is made again at the new size.
    ReleaseRenderTarget();
    graphics.Resize(width, height);
    CreateRenderTarget();
    graphics.device->SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(fillMode));
    graphics.SetProjection(framing.nearPlane, framing.farPlane);
}
