// The newest test library's only export.

#include "ngl/d3d11/d3d11_backend.h"
#include "ngl/d3d12/d3d12_backend.h"
#include "ngl/gl/gl_backend.h"
#include "ngl/vulkan/vk_backend.h"
#include "testfw/TestFactory.h"
#include "vtrl5/vantrel_community.h"

TFW_TEST_FACTORY create_test_gl_5() {
    TestFactoryResult made;
    // The graphics layer builds only the back ends registered with it.
    OGL4::RegisterOpenGLBackend();
    VULKAN::RegisterVulkanBackend();
    D3D11::RegisterDirect3D11Backend();
    D3D12_backend::RegisterDirect3D12Backend();
    made.test = new VTRL::VantrelCommunityA<VTRL::Vtrl5>();
    made.test->setName("gl_5");
    made.code = kFactoryBuilt;
    return made;
}
