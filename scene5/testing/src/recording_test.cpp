/*
 * Provides fixtures for tests that inspect recorded graphics calls instead of rendered pixels.
 * SetUp installs the log, prepares data files, then creates the back end and whatever lives on its
 * context; TearDown runs the other way. Derived fixtures fill in the data and context steps,
 * adding the shader factory and either the source data or a temporary folder.
 */
#include "scene5/testing/recording_test.h"

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "scene5/shader_environment.h"
#include "ngl/transitions/transitions.h"

namespace VTRL::Testing {

void RecordingBackendTest::SetUp()
{
    os = InstallOs();
    SetUpData();
    // SetUpData may fail through an ASSERT, which returns only from that hook, so the failure has
    // to be tested here.
    if (HasFatalFailure())
        return;
    SetUpBackend();
}

void RecordingBackendTest::SetUpBackend()
{
    backend = std::make_unique<ngl::testing::RecordingBackend>(Settings());
    NGL_context_descriptor context;
    context.m_api = ContextApi();
    ASSERT_TRUE(::CreateContext(context));
    SetUpOnContext();
    if (HasFatalFailure())
        return;
    // Drops the calls made during set-up, so a test sees only those it causes itself.
    backend->ClearCalls();
}

// Replaces the back end and everything on its context, while the log and the data files stay as
// they are. Pointers to the old factory or back end are invalid afterwards.
void RecordingBackendTest::RestartBackend()
{
    TearDownOnContext();
    backend.reset();
    SetUpBackend();
}

void RecordingBackendTest::TearDown()
{
    TearDownOnContext();
    backend.reset();
    TearDownData();
    QXC::OS::Release(&QXC::g_os);
}

NGL_api RecordingBackendTest::ContextApi()
{
    return NGL_OPENGL;
}

// Returns copies in recorded order, so the result stays usable after the back end's calls are
// cleared.
std::vector<ngl::testing::RecordedCall> RecordingBackendTest::CallsOf(ngl::Slot slot) const
{
    std::vector<ngl::testing::RecordedCall> calls;
    for (const ngl::testing::RecordedCall& call : backend->Calls()) {
        if (call.slot == slot)
            calls.push_back(call);
    }
    return calls;
}

std::vector<std::string> RecordingBackendTest::TextsOf(ngl::Slot slot) const
{
    std::vector<std::string> texts;
    for (const ngl::testing::RecordedCall& call : CallsOf(slot))
        texts.push_back(call.text);
    return texts;
}

std::string RecordingBackendTest::LogText() const
{
    std::string text;
    for (const std::string& line : os->Lines())
        text += line + "\n";
    return text;
}

void ShaderRecordingTest::SetUpOnContext()
{
    factory = ShaderFactory::CreateInstance();
    SetUpShaders(*factory);
    // Starts the test with an empty state tracker, since ids from an earlier context may come up
    // again.
    Transitions::Release();
}

void ShaderRecordingTest::TearDownOnContext()
{
    Transitions::Release();
    ShaderFactory::DestroyInstance();
}

void ShaderRecordingTest::SetUpShaders(ShaderFactory& shader_factory)
{
    SetupShaderEnvironment(shader_factory, ShaderEnvironmentSettings{});
}

void SourceShaderRecordingTest::SetUpData()
{
    QXC::File::ClearDataPaths();
    QXC::File::SetWorkingDirectory(VANTREL_SOURCE_DIR);
    QXC::File::AddDataPath("data");
}

void SourceShaderRecordingTest::TearDownData()
{
    QXC::File::ClearDataPaths();
}

void DataFolderShaderRecordingTest::SetUp()
{
    ShaderRecordingTest::SetUp();
    // Set-up messages would otherwise count against the check in TearDown. After a failed set-up
    // they are kept, so the log can explain it.
    if (!HasFatalFailure())
        os->ClearLines();
}

void DataFolderShaderRecordingTest::TearDown()
{
    // This check has to come before the base TearDown, which releases the log it reads.
    for (const char* failure : FailureReports())
        EXPECT_FALSE(os->Logged(failure)) << failure << "\n" << LogText();
    ShaderRecordingTest::TearDown();
}

void DataFolderShaderRecordingTest::SetUpData()
{
    folder = std::make_unique<QXC::Testing::DataFolder>();
    QXC::File::SetWritePath(folder->Path().string());
    CopyShaders(*folder);
}

void DataFolderShaderRecordingTest::TearDownData()
{
    QXC::File::SetWritePath("");
    folder.reset();
}

}  // namespace VTRL::Testing
