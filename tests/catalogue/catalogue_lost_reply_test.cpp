// Add and Update in the window when the server's reply is lost after it
// stored the change: the operator is told it may have been stored, and
// pressing the button again neither stores it twice nor calls our own write
// another workstation's.
#include "catalogue_window_fixture.h"

#include "forms/data_control.h"
#include "support/lost_reply_proxy.h"
#include "support/pg_server.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class CatalogueLostReply : public CatalogueWindowTest {
protected:
    // The window reaches the server through the proxy.
    void Open_Through_Proxy()
    {
        ASSERT_TRUE(proxy.Listening());
        Make_Catalogue({Song("Alpha", "Ann")});
        QFile settings(Settings_File_Name());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("catalogue=" + proxy.Through(Catalogue()).toUtf8() + "\n");
        settings.close();
        Open_Window();
        ASSERT_TRUE(window->datPrimaryRS->IsOpen());
    }

    void Lost_Reply_Press(const QString& caption)
    {
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == caption)
                button->click();
    }

    QStringList Lost_Reply_Messages() const
    {
        QStringList texts;
        for (const MessageShown& shown : messages)
            texts << shown.text;
        return texts;
    }

    LostReplyProxy proxy{PgServer::Shared().Folder()};
};

}  // namespace

TEST_P(CatalogueLostReply, AddAgainAfterALostReplyAddsTheRecordOnce)
{
    Open_Through_Proxy();
    window->txtFields[0]->setText("Zulu");
    window->txtFields[1]->setText("Zed");
    proxy.Lose_Reply_To("INSERT");
    Lost_Reply_Press("&Add");
    ASSERT_TRUE(proxy.Cut());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The record may have been added. Press Add again once the server "
                                            "answers: it is not added twice.\n"))
        << messages[0].text.toStdString();
    EXPECT_EQ(Stored().size(), 2) << "stored, though the reply never came";
    Lost_Reply_Press("&Add");
    EXPECT_EQ(Lost_Reply_Messages().size(), 1) << Lost_Reply_Messages().join(" | ").toStdString();
    ASSERT_EQ(Stored().size(), 2);
    EXPECT_EQ(Stored()[1]["Title"], "Zulu");
    EXPECT_EQ(window->txtFields[0]->text(), "Zulu");
}

TEST_P(CatalogueLostReply, UpdateAgainAfterALostReplyIsNotTakenForAnotherWorkstations)
{
    Open_Through_Proxy();
    window->txtFields[1]->setText("Typed");
    proxy.Lose_Reply_To("UPDATE");
    Lost_Reply_Press("&Update");
    ASSERT_TRUE(proxy.Cut());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith("The record may have been stored. Press Update again once the server "
                                            "answers: it is not stored twice.\n"))
        << messages[0].text.toStdString();
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
    Lost_Reply_Press("&Update");
    EXPECT_EQ(Lost_Reply_Messages().size(), 1) << Lost_Reply_Messages().join(" | ").toStdString();
    ASSERT_EQ(Stored().size(), 1);
    EXPECT_EQ(Stored()[0]["Artist"], "Typed");
    EXPECT_EQ(window->txtFields[1]->text(), "Typed");
}

INSTANTIATE_TEST_SUITE_P(, CatalogueLostReply, ::testing::Values(Engine::Server), Engine_Name);
