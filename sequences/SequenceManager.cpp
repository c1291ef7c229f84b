/*
 * Runs a level's scripted scenes and the on-screen furniture they share: black letterbox bars, a
 * timed message panel and a typed dialog line. Init hooks the manager into the input service and
 * the world's event receivers, and builds the GUI controls. A world event named like SEQ_* starts
 * the sequence of that name, and the restart event calls OnRestart on each running sequence.
 * Update fades the message, types the dialog, steps the running sequences and fades the bars.
 * Controls are always reached through Live, because the GUI may delete them underneath.
 */
#include "sequences/SequenceManager.h"

#include "core/filesystem/Path.h"
#include "core/input/InputService.h"
#include "core/platform/Service.h"
#include "core/text/TextManager.h"
#include "engine/device/Engine.h"
#include "engine/draw2d/Font.h"
#include "game/world/World.h"
#include "ui/GUIManager.h"
#include "ui/Label.h"
#include "ui/MyBitmap.h"

#include <algorithm>

namespace
{
constexpr const char* kBlackTexture = "Textures/Negro.tex";
constexpr const char* kContinueTexture = "Textures/GUI/ButtonA.tex";
constexpr const char* kRestartEvent = "CORVANE_RESTART";
constexpr const char* kSequencePattern = "SEQ_*";
constexpr float kPanelHeight = 80.0f;
constexpr float kMessageMargin = 116.0f;
constexpr float kDialogLabelWidth = 600.0f;
constexpr float kButtonMargin = 80.0f;
constexpr float kButtonSize = 48.0f;
constexpr float kJapaneseTextScale = 0.8f;

// A step or a duration that is not a number must not leave a clock that
// never reaches its end.
float SaneTime(float t)
{
    // NaN also fails the comparison, so it becomes 0 as well.
    return t >= 0.0f ? t : 0.0f;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// The rows start as the built-in sequence table; RegisterSequence replaces or adds rows.
CSequenceManager::CSequenceManager(CGUIManager* gui) : m_gui(gui), m_rows(GetSequenceTable()) {}

CSequenceManager::~CSequenceManager()
{
    Release();
}

std::unique_ptr<IWorldSequences> CSequenceManager::Make()
{
    return std::make_unique<CSequenceManager>();
}

// --- Life -------------------------------------------------------------------

bool CSequenceManager::Init(CWorld* world)
{
    // Moving to another world unhooks from the old one first, so only one world hands events here.
    if (m_world && m_world != world) m_world->RemoveEventReceiver(this);
    m_world = world;
    // When no GUI manager was given, the current one is used.
    if (!m_gui) m_gui = CGUIManager::Get();
    // The input receiver is added only once, however often Init runs.
    if (!m_inputRegistered)
        if (IInputService* input = IInputService::Get())
        {
            input->AddReceiver(this);
            m_inputRegistered = true;
        }
    if (m_world)
    {
        // Registering twice would hand every event over twice.
        const auto& receivers = m_world->GetEventReceivers();
        if (std::find(receivers.begin(), receivers.end(), this) == receivers.end())
            m_world->AddEventReceiver(this);
    }
    // BuildControls returns at once when the bars already exist, so a second Init builds nothing
    // new.
    BuildControls();
    return true;
}

void CSequenceManager::Release()
{
    // Input and the world are unhooked before the sequences go, so no event reaches a sequence
    // while it is being destroyed.
    if (m_inputRegistered)
    {
        if (IInputService* input = IInputService::Get()) input->RemoveReceiver(this);
        m_inputRegistered = false;
    }
    if (m_world)
    {
        m_world->RemoveEventReceiver(this);
        m_world = nullptr;
    }
    // Moved out first: a sequence's release that calls back into the manager
    // finds an empty map rather than one being torn down.
    std::map<std::string, std::unique_ptr<CSequence>> sequences;
    sequences.swap(m_sequences);
    sequences.clear();
    DeleteControls();
    // The flags and both states return to their start values, so a later Init begins with nothing
    // shown.
    m_sequenceRunning = false;
    m_playerInputAllowed = false;
    m_barAlpha = 0.0f;
    m_message = SMessageState();
    m_dialog = SDialogState();
}

void CSequenceManager::RegisterSequence(int32_t level, const std::string& name, SequenceMaker make)
{
    // A name already in the table keeps its level; only its maker is replaced.
    for (SSequenceRow& row : m_rows)
        if (row.name == name)
        {
            row.make = make;
            return;
        }
    m_rows.push_back({level, name, make});
}

bool CSequenceManager::AddSequence(const std::string& name, std::unique_ptr<CSequence> sequence)
{
    // A null sequence or a name already taken is refused, and the first sequence under that name
    // stays.
    if (!sequence || m_sequences.count(name)) return false;
    sequence->SetManager(this);
    CSequence* added = sequence.get();
    m_sequences.emplace(name, std::move(sequence));
    // Init runs only once the sequence sits in the map and knows its manager, so GetSequence
    // already finds it from inside Init.
    added->Init();
    return true;
}

void CSequenceManager::CreateSequences(int32_t levelId)
{
    for (const SSequenceRow* row : SelectSequenceRows(m_rows, levelId))
        if (row->make && !m_sequences.count(row->name)) AddSequence(row->name, row->make(m_world));
}

CSequence* CSequenceManager::GetSequence(const std::string& name) const
{
    auto it = m_sequences.find(name);
    return it == m_sequences.end() ? nullptr : it->second.get();
}

// --- The furniture ----------------------------------------------------------

bool CSequenceManager::IsJapanese() const
{
    return m_gui && m_gui->GetLanguage() == 0;
}

void CSequenceManager::BuildControls()
{
    // Returns without a GUI or its main control, and when the bars already exist.
    if (!m_gui || !m_gui->GetMainControl() || m_topBar) return;
    CControl* root = m_gui->GetMainControl();
    const float w = static_cast<float>(m_gui->GetScreenWidth());
    const bool japanese = IsJapanese();

    // Priorities are set before a control joins its parent: the parent sorts
    // its children when one is added.
    auto makeBar = [&](const char* name)
    {
        auto* bar = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
        bar->SetName(name);
        bar->SetPosition(0.0f, 0.0f);
        bar->SetSize(w, kBarHeight);
        bar->SetFullWidth(true);
        bar->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
        bar->SetTexture(kBlackTexture);
        bar->SetDrawPriority(100);
        bar->SetVisible(false);
        root->AddChild(bar);
        return bar;
    };
    m_topBar = makeBar("SequenceBarTop");
    m_bottomBar = makeBar("SequenceBarBottom");
    // The bottom bar is anchored to the bottom edge of the screen, offset by its own height.
    m_bottomBar->SetAnchorBottom(true, kBarHeight);

    auto makePanel = [&](const char* name, float margin, int32_t priority)
    {
        CControl* panel = m_gui->CreateControl(CONTROL_DIALOG);
        panel->SetName(name);
        panel->SetSize(w, kPanelHeight);
        panel->SetAnchorBottom(true, margin);
        panel->SetFullWidth(true);
        panel->SetDrawPriority(priority);
        panel->SetVisible(false);
        root->AddChild(panel);
        return panel;
    };
    auto makeLabel = [&](const char* name, CControl* parent, bool centred)
    {
        auto* label = static_cast<CLabel*>(m_gui->CreateControl(CONTROL_LABEL));
        label->SetName(name);
        label->SetDrawPriority(10);
        parent->AddChild(label);
        label->SetMaxLineLength(kMaxLineLength);
        label->SetText("", false);
        label->SetTextCentered(centred);
        label->SetFont(GUI_FONT_1);
        if (japanese) label->SetScale(kJapaneseTextScale);
        return label;
    };

    m_messagePanel = makePanel("TutDialog", kMessageMargin, 50);
    auto* backing = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
    backing->SetName("TutBitmap");
    backing->SetSize(w, kPanelHeight);
    backing->SetFillParent(true);
    backing->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    backing->SetTexture(kBlackTexture);
    backing->SetDrawPriority(5);
    backing->SetAlpha(0.85f, true);
    m_messagePanel->AddChild(backing);
    CLabel* message = makeLabel("TutLabel", m_messagePanel, true);
    message->SetCentered(true, 0.0f, japanese ? 6.0f : 0.0f);

    // The dialog panel sits just above the bottom bar and draws over the message panel, which has
    // priority 50.
    m_dialogPanel = makePanel("DialogDialog", kBarHeight, 150);
    CLabel* line = makeLabel("DialogLabel", m_dialogPanel, false);
    line->SetPosition((w - kDialogLabelWidth) * 0.5f, 0.0f);
    auto* button = static_cast<CMyBitmap*>(m_gui->CreateControl(CONTROL_BITMAP));
    button->SetName("DialogBitmap");
    button->SetPosition(w - kButtonMargin, -60.0f);
    button->SetAnchorRight(true, kButtonMargin);
    button->SetSize(kButtonSize, kButtonSize);
    button->SetTexture(kContinueTexture);
    button->SetDrawPriority(10);
    // Without its picture the button would be a blank square: it stays out
    // of sight instead.
    if (button->GetTexture() < 0) button->SetVisible(false);
    m_dialogPanel->AddChild(button);
}

void CSequenceManager::DeleteControls()
{
    // The pointers are copied and the members cleared first, so the members are null even when
    // there is no GUI to delete through.
    CControl* controls[] = {m_topBar, m_bottomBar, m_messagePanel, m_dialogPanel};
    m_topBar = m_bottomBar = nullptr;
    m_messagePanel = m_dialogPanel = nullptr;
    if (!m_gui) return;
    const char* names[] = {"SequenceBarTop", "SequenceBarBottom", "TutDialog", "DialogDialog"};
    for (size_t i = 0; i < 4; ++i)
    {
        // A control is deleted only while Live still finds it under its name; one the GUI has
        // already removed is skipped. It leaves its parent before its tree is deleted.
        CControl* control = Live(controls[i], names[i]);
        if (!control) continue;
        if (CControl* parent = control->GetParent()) parent->RemoveChild(control);
        m_gui->DeleteControlTree(control);
    }
}

CControl* CSequenceManager::Live(CControl* control, const char* name) const
{
    // A screen may have deleted the GUI's controls under us: only a control
    // the GUI still owns, under the name it was given, is still ours.
    if (!control || !m_gui || !m_gui->OwnsControl(control) || m_gui->IsPendingDelete(control)) return nullptr;
    // The name must match as well, so a different control the GUI now owns at the same address is
    // not taken for ours.
    return control->GetName() == name ? control : nullptr;
}

CControl* CSequenceManager::MessagePanel() const
{
    return Live(m_messagePanel, "TutDialog");
}

CControl* CSequenceManager::DialogPanel() const
{
    return Live(m_dialogPanel, "DialogDialog");
}

CLabel* CSequenceManager::FindDialogLabel() const
{
    CControl* panel = DialogPanel();
    if (!panel) return nullptr;
    CControl* c = m_gui->FindControl("DialogLabel", panel);
    // The control is found by name under the panel and its type is checked before the cast.
    return c && c->GetType() == CONTROL_LABEL ? static_cast<CLabel*>(c) : nullptr;
}

CLabel* CSequenceManager::FindMessageLabel() const
{
    CControl* panel = MessagePanel();
    if (!panel) return nullptr;
    CControl* c = m_gui->FindControl("TutLabel", panel);
    return c && c->GetType() == CONTROL_LABEL ? static_cast<CLabel*>(c) : nullptr;
}

std::u16string CSequenceManager::LookUpText(const std::string& key) const
{
    if (CTextManager* texts = TService<CTextManager>::Get()) return texts->GetText(key);
    // As the text manager answers a key it lacks: the key itself.
    return WidenGUIText(key);
}

void CSequenceManager::SetBarAlpha(float alpha)
{
    // Clamped, so callers can pass the far ends directly.
    m_barAlpha = Clamp01(alpha);
}

// --- The step ---------------------------------------------------------------

void CSequenceManager::Update(float dt)
{
    // A negative or NaN dt counts as 0, so no clock here runs backwards.
    dt = SaneTime(dt);
    UpdateMessage(dt);
    UpdateDialog(dt);
    UpdateSequences(dt);
}

void CSequenceManager::UpdateMessage(float dt)
{
    if (!m_message.active) return;
    m_message.elapsed += dt;
    // At its end the message state is reset and the panel hidden.
    if (m_message.elapsed >= m_message.duration)
    {
        m_message = SMessageState();
        if (CControl* panel = MessagePanel()) panel->SetVisible(false);
        return;
    }
    const float e = m_message.elapsed, d = m_message.duration;
    float alpha = 1.0f;
    // Fades in over kMessageFadeTime and out over the same span before the end. With a fade time
    // of 0.5 and a duration of 3, alpha is 0.5 at 0.25, 1 from 0.5 to 2.5, and 0.4 at 2.8. The
    // fade-in test comes first, so where the two fades overlap, the fade-in wins until it ends.
    if (e < kMessageFadeTime)
        alpha = Clamp01(e / kMessageFadeTime);
    else if (e > d - kMessageFadeTime)
        alpha = Clamp01((d - e) / kMessageFadeTime);
    if (CControl* panel = MessagePanel()) panel->SetAlpha(alpha, true);
}

void CSequenceManager::UpdateDialog(float dt)
{
    if (!m_dialog.active) return;
    m_dialog.typingTimer += dt;
    // The timer is not reset here. Once it passes the typing delay, one more character appears on
    // every update until the whole text shows.
    if (m_dialog.typingTimer < kTypingDelay || m_dialog.shown >= m_dialog.text.size()) return;
    ++m_dialog.shown;
    // The label shows the first shown characters of the wrapped text.
    if (CLabel* label = FindDialogLabel())
        label->SetTextW(std::u16string_view(m_dialog.text).substr(0, m_dialog.shown));
}

void CSequenceManager::UpdateSequences(float dt)
{
    // allowed starts true, so when nothing is running the player may act.
    bool running = false, allowed = true, barsWanted = false;
    // A sequence may start another one (or stop itself) from its update;
    // the map itself only grows while the level is built.
    for (auto& [name, sequence] : m_sequences)
    {
        if (!sequence || sequence->GetState() != CSequence::STATE_RUNNING) continue;
        sequence->Update(dt);
        // Counts for this update even when it stopped itself just now.
        running = true;
        // Input is allowed only when every running sequence allows it; the bars show when any
        // running sequence wants them.
        allowed = allowed && sequence->IsPlayerInputAllowed();
        barsWanted = barsWanted || sequence->GetShowBars();
    }
    m_sequenceRunning = running;
    m_playerInputAllowed = allowed;
    UpdateBars(dt, barsWanted);
}

void CSequenceManager::UpdateBars(float dt, bool wanted)
{
    const float rate = 1.0f / kBarFadeTime;
    // The bars fade at the same rate both ways. Example: a fade time of 0.5 gives a rate of 2, so
    // a 0.1 step moves alpha by 0.2.
    if (wanted && m_barAlpha < 1.0f) m_barAlpha = std::min(m_barAlpha + rate * dt, 1.0f);
    if (!wanted && m_barAlpha > 0.0f) m_barAlpha = std::max(m_barAlpha - rate * dt, 0.0f);
    for (CControl* bar : {Live(m_topBar, "SequenceBarTop"), Live(m_bottomBar, "SequenceBarBottom")})
    {
        if (!bar) continue;
        // Shown at once when wanted, and hidden only after fading fully out.
        if (wanted) bar->SetVisible(true);
        bar->SetAlpha(m_barAlpha, true);
        if (!wanted && m_barAlpha <= 0.0f) bar->SetVisible(false);
    }
}

void CSequenceManager::RecomputeFlags()
{
    // Gives the same two flags as UpdateSequences, but without stepping any sequence, so they can
    // be refreshed between updates.
    bool running = false, allowed = true;
    for (const auto& [name, sequence] : m_sequences)
        if (sequence && sequence->IsRunning())
        {
            running = true;
            allowed = allowed && sequence->IsPlayerInputAllowed();
        }
    m_sequenceRunning = running;
    m_playerInputAllowed = allowed;
}

void CSequenceManager::Draw()
{
    for (auto& [name, sequence] : m_sequences)
        if (sequence && sequence->IsRunning()) sequence->Draw();
}

// --- Receivers --------------------------------------------------------------

bool CSequenceManager::OnWorldEvent(const SWorldEvent& event)
{
    // The restart event is reported as unused, so other receivers still get it.
    if (event.name == kRestartEvent)
    {
        for (auto& [name, sequence] : m_sequences)
            if (sequence && sequence->IsRunning()) sequence->OnRestart();
        // What the restart stopped must not keep the controller blocked
        // until the next update notices.
        RecomputeFlags();
        return false;
    }
    // A name matching SEQ_* starts the sequence of exactly that name; an unknown name leaves the
    // event unused.
    if (WildcardCompare(event.name, kSequencePattern) == 0) return StartSequence(event.name);
    return false;
}

bool CSequenceManager::StartSequence(const std::string& name)
{
    CSequence* sequence = GetSequence(name);
    if (!sequence) return false;
    // Triggers keep firing while the heroine stands in them: a scene already
    // under way goes on where it is.
    if (!sequence->IsRunning()) sequence->Start();
    // Set at once, so the controller sees a running scene before the next update recomputes the
    // flags.
    m_sequenceRunning = true;
    return true;
}

bool CSequenceManager::OnInput(const SInputEvent& event)
{
    for (auto& [name, sequence] : m_sequences)
        if (sequence && sequence->IsRunning()) sequence->OnInput(event);
    // The event always goes on to the other receivers.
    return false;
}

// --- Message box ------------------------------------------------------------

void CSequenceManager::ShowMessage(const std::string& textKey, int32_t id, float duration)
{
    // The key is looked up here; ShowMessageText takes text already resolved.
    ShowMessageText(textKey, LookUpText(textKey), id, duration);
}

void CSequenceManager::ShowMessageText(const std::string& textKey, const std::u16string& text, int32_t id,
                                       float duration)
{
    m_message.active = true;
    m_message.key = textKey;
    m_message.id = id;
    // Restarts the fade from 0 even when a message is already showing.
    m_message.duration = SaneTime(duration);
    m_message.elapsed = 0.0f;
    if (CControl* panel = MessagePanel())
    {
        panel->SetVisible(true);
        panel->SetAlpha(0.0f, true);
        // The panel is resized to the current screen width each time a message is shown.
        panel->SetSize(static_cast<float>(m_gui->GetScreenWidth()), kPanelHeight);
    }
    if (CLabel* label = FindMessageLabel()) label->SetTextW(text);
}

void CSequenceManager::HideMessage()
{
    m_message.active = false;
    if (CControl* panel = MessagePanel()) panel->SetVisible(false);
}

// --- Dialog line ------------------------------------------------------------

void CSequenceManager::ShowDialog(const std::string& textKey)
{
    m_dialog.active = true;
    // The state is filled in before any control check, so the typing runs even without a panel or
    // label.
    m_dialog.text = LookUpText(textKey);
    m_dialog.shown = 0;
    m_dialog.typingTimer = 0.0f;
    CControl* panel = DialogPanel();
    if (!panel) return;
    panel->SetVisible(true);
    CLabel* label = FindDialogLabel();
    if (!label) return;
    // The wrapped text replaces the stored text, so typing reveals the line breaks as characters
    // too.
    std::u16string wrapped = WrapLabelText(m_dialog.text, label->GetMaxLineLength());
    // The wrap ends every line with a break; the last one would only cost an
    // invisible update of typing.
    if (!wrapped.empty() && wrapped.back() == u'\n') wrapped.pop_back();
    m_dialog.text = std::move(wrapped);
    label->SetTextW(u"");
    Engine::CEngine* engine = Engine::CEngine::Get();
    Engine::CFontManager* fonts = engine ? engine->GetFontManager() : nullptr;
    const Engine::CFont* font = fonts && label->GetFont() >= 0 ? fonts->Get(label->GetFont()) : nullptr;
    if (!font || !m_gui) return; // nothing to measure with: the label stays where it is
    // The text is measured at unit scale to centre the label. Example: a screen 1280 wide and a
    // text 600 wide give x 340.
    const float width = font->MeasureText(reinterpret_cast<const uint16_t*>(m_dialog.text.c_str()),
                                          static_cast<uint32_t>(m_dialog.text.size()), {1.0f, 1.0f})
                            .x;
    float x = (static_cast<float>(m_gui->GetScreenWidth()) - width) * 0.5f;
    if (IsJapanese()) x += 50.0f;
    label->SetPosition(x, label->GetPosition().y);
}

void CSequenceManager::HideDialog()
{
    if (CControl* panel = DialogPanel()) panel->SetVisible(false);
    m_dialog.active = false;
    m_dialog.shown = 0;
    m_dialog.typingTimer = 0.0f;
}

bool CSequenceManager::IsDialogComplete() const
{
    // False while no line is active, so a hidden dialog never counts as complete.
    return m_dialog.active && m_dialog.shown >= m_dialog.text.size();
}

void CSequenceManager::CompleteDialog()
{
    if (!m_dialog.active) return;
    // Shows the whole text at once, and UpdateDialog then finds nothing left to type.
    m_dialog.shown = static_cast<uint32_t>(m_dialog.text.size());
    if (CLabel* label = FindDialogLabel()) label->SetTextW(m_dialog.text);
}
