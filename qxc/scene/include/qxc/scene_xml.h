#pragma once
// Reads the scene's settings XML into the scene handler: the children of the top-level
// "ORQ_SCENE_SETTINGS" element, each named by its key with the value as its text.

#include <string>

#include <tinyxml.h>

namespace QXC {

class SceneHandler;

class SceneXML : public TiXmlVisitor {
public:
    explicit SceneXML(SceneHandler& scene) : scene_(scene) {}

    // Opens the file through the data paths. A missing file is logged and leaves the settings as
    // they are; a document that does not parse keeps what was read before the error.
    static void Load(SceneHandler& scene, const std::string& fileName);

    // Skips top-level elements until the settings element; every element after it is a setting.
    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;

private:
    void ReadSetting(const std::string& key, const char* text);

    SceneHandler& scene_;
    // -1 until the settings element is entered, 1 afterwards.
    int state_ = -1;
};

} // namespace QXC
