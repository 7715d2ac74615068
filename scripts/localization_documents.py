"""The two documents of the licence and privacy dialog, in plain text (English for every language)."""

LICENSE = """VANTREL END-USER LICENCE AGREEMENT

Please read this agreement carefully before you install or use Vantrel. By installing, copying or using the program you accept these terms. If you do not accept them, do not install or use the program, and remove any copy you have made.

1. DEFINITIONS

1.1 "Program" means the Vantrel graphics benchmark in executable form, with its test scenes, pictures, texts, test lists, shader sources, libraries and documentation, and every update or additional test data that the program downloads or that we provide.

1.2 "We" and "us" mean the publisher of Vantrel. "You" means the person or the legal entity that installs or uses the Program.

1.3 "Results" means the scores, frame rates, measurements, charts, logs and any other figures or files that the Program produces on your computer.

1.4 "Device Data" means the description of your computer that the Program gathers in order to label and compare Results: the names, makers and versions of the processor, the graphics adapter, its driver and its interfaces, the amount of memory and storage, the display and the operating system.

1.5 "Community Edition" means the edition of the Program that we provide free of charge for personal use. "Commercial Licence" means a separate written licence that we grant for uses beyond personal use.

2. GRANT OF LICENCE

2.1 Subject to the terms of this agreement, we grant you a personal, non-exclusive, non-transferable and revocable licence to install the Community Edition on computers that you own or control, and to run it for your own, non-commercial purposes: to measure, study and compare the performance of your own hardware.

2.2 You may make one backup copy of the installation files, provided that the copy carries all notices of the original.

2.3 You may publish Results that you produced yourself, for example in a forum, a personal web page or a review written in your free time, under the conditions of section 4.

2.4 Every right that this agreement does not expressly grant remains with us. The Program is licensed, not sold. You receive no title to the Program or to any copy of it.

3. RESTRICTIONS

3.1 You may not, and may not let others:

a) use the Program, its Results or its name in any commercial activity without a Commercial Licence, in particular: testing, certifying or marketing hardware or software for sale; publishing Results in paid or advertising-financed media as part of a business; providing benchmarking as a service; or using the Program in a company's development, quality-assurance or purchasing work;

b) copy, sell, rent, lease, lend, sublicense or distribute the Program or parts of it, or make it available on a network for use by others, except as section 2 allows;

c) reverse engineer, decompile or disassemble the Program, except to the extent that applicable law expressly permits it despite this limitation;

d) modify, translate or create derivative works of the Program, including its scenes, pictures, shaders and texts;

e) remove, hide or change any notice of ownership, any mark or any label in the Program or in its Results;

f) change, falsify or misrepresent Results; submit Results that the Program did not produce on the hardware they name; or influence the Program, the graphics driver or the operating system in order to detect the Program and change its workload or its measurements;

g) interfere with the Program's servers, exceed reasonable use of them, probe them for weaknesses, or access them by means other than the Program itself;

h) use the Program in a way that breaks any law or any right of another person.

3.2 The Program may contain components that others license to us. Such components are provided under their own terms, which the Program's documentation lists, and this agreement does not restrict your rights under those terms.

4. RESULTS

4.1 Results belong to you as far as they are your own measurements. When you publish them, name the Program and its version, the test, and the hardware and driver used, and publish them unchanged.

4.2 A Result depends on the whole computer: its hardware, drivers, settings, temperature and load. The Program measures what it can observe and does not claim that a Result shows the performance of any hardware in other conditions or in other programs. Do not present a Result as a statement by us.

4.3 When you submit Results to our comparison database, you grant us a worldwide, free, permanent and irrevocable right to store, analyse, aggregate, publish and show them, together with the Device Data, to other users of the Program and on our web site. We publish them without your name, e-mail address or any other personal data that identifies you, unless you choose to publish them under your user account.

4.4 We may remove, correct or decline any Result from the comparison database, in particular a Result that appears to be changed, produced on unreleased or altered hardware, or produced against section 3.1 f).

5. DATA

5.1 The Program needs an internet connection for some of its features. It downloads test data, language files, pictures and a copy of the comparison database from our servers, and, when you allow it, it sends Results, Device Data and, after a crash, its log file to us.

5.2 The privacy terms of the Program, shown in the same dialog, describe the outgoing and incoming data in detail. The Program sends no outgoing data unless you allow it there, and you may withdraw that permission at any time on the options page.

5.3 When you create a user account, we store your user name, your e-mail address and a salted hash of your password. We use your e-mail address only to run your account: to confirm the registration, to reset your password and to tell you of changes to these terms. We do not sell personal data and do not pass it to others except where the law obliges us to.

5.4 You may ask us at any time to delete your account and the Results linked to it. Results already published without personal data may stay in the comparison database.

6. USER ACCOUNTS AND ONLINE FEATURES

6.1 Some features, such as the history of your Results and publishing Results under your name, need a user account. You must give true and current information when you register, keep your password secret, and tell us without delay if you believe that someone else uses your account. You are responsible for everything done under your account.

6.2 One person may hold one account. You may not register on behalf of another person, choose a user name that misleads others about who you are, or choose one that offends or infringes the rights of others. We may change or remove such a user name.

6.3 The comparison database lists Results of many devices. Its figures are contributed by users and collected by us; they are shown as they are, without any assurance that a device will reach the same Result on your computer.

6.4 We may limit the number of Results you submit, the frequency of downloads and the size of the data the Program exchanges, to keep the service available for all users.

6.5 The online features may be interrupted for maintenance, for updates or for reasons outside our control. We may end an online feature for a version of the Program with reasonable notice in the Program or on our web site.

7. INTELLECTUAL PROPERTY

7.1 The Program, its code, scenes, models, textures, shaders, pictures, sounds, texts and its look are protected by copyright and other laws. They belong to us or to those who licensed them to us.

7.2 The name Vantrel, its logo and the names of its tests are our marks. You may use them to name the Program and its Results truthfully, for example "measured with Vantrel 5.0.1, test Fangor", but not in a way that suggests that we endorse you, your product or your publication.

7.3 Names of hardware, drivers and operating systems that the Program shows belong to their owners. The Program shows them only to describe your computer and the devices in the comparison database.

7.4 If you send us ideas, reports or suggestions about the Program, we may use them freely and without obligation to you. You are not required to send any.

8. UPDATES AND SUPPORT

8.1 The Program may check for updated test data and newer versions. We may require a newer version in order to use the online features, for example when the format of the comparison database changes.

8.2 We are not obliged to provide updates, maintenance or support. Where we do, they are part of the Program and subject to this agreement, unless they come with terms of their own.

8.3 We may change, add or remove tests, scenes and features at any time. Results of different versions of a test may not be comparable.

8.4 We may offer versions of the Program, or tests within it, marked as preview, beta or evaluation versions. They may be incomplete, may behave differently from the released version and may stop working at a date we set. Results of such versions may be kept out of the comparison database, and you may not publish them as Results of the released Program.

8.5 The Program may store test data, pictures and the copy of the comparison database in a folder of your user profile, and may replace or remove them when it downloads newer ones. Do not keep your own files in that folder.

8.6 When the Program ends a test because the window lost the focus, because it was moved to another screen, or because the charger was connected during the battery test, the interrupted run gives no Result. This protects the comparability of Results and is not a fault of the Program.

9. WARRANTY

9.1 THE PROGRAM IS PROVIDED "AS IS" AND "AS AVAILABLE", WITHOUT WARRANTY OF ANY KIND. TO THE FULLEST EXTENT THE LAW PERMITS, WE DISCLAIM ALL WARRANTIES, EXPRESS OR IMPLIED, INCLUDING WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE, ACCURACY OF RESULTS, TITLE AND NON-INFRINGEMENT.

9.2 A graphics benchmark puts a heavy load on the graphics adapter, the processor, the power supply and the cooling of a computer, and the battery test drains the battery completely. You run the Program at your own risk. Make sure that your computer is cooled sufficiently, that its hardware is not overclocked beyond its specifications, and that you have saved your work before you start a test.

9.3 We do not warrant that the Program runs without interruption or error, that it runs on your hardware or with your driver, that its servers are always available, or that the comparison database is complete or correct.

9.4 Some jurisdictions do not allow the exclusion of implied warranties. In those, the exclusions above apply only as far as the law permits, and any implied warranty is limited to thirty days from the first installation.

10. LIMITATION OF LIABILITY

10.1 TO THE FULLEST EXTENT THE LAW PERMITS, WE ARE NOT LIABLE FOR ANY INDIRECT, INCIDENTAL, SPECIAL, CONSEQUENTIAL OR PUNITIVE DAMAGES, OR FOR LOSS OF DATA, PROFITS, REVENUE, GOODWILL OR USE, OR FOR DAMAGE TO HARDWARE, ARISING FROM THE USE OF THE PROGRAM OR FROM THE INABILITY TO USE IT, EVEN IF WE WERE TOLD THAT SUCH DAMAGE WAS POSSIBLE.

10.2 Our total liability under this agreement is limited to the amount you paid for the Program; for the Community Edition, which is free of charge, it is limited to ten euros.

10.3 Nothing in this agreement limits liability for death or personal injury caused by negligence, for fraud, or for any other liability that the law does not allow to be limited.

10.4 You indemnify us against claims of others that arise from your use of the Program against this agreement, in particular from Results that you changed or published against section 4.

11. TERMINATION

11.1 This agreement applies until it ends. You may end it at any time by removing the Program and all copies of it from your computers.

11.2 The agreement ends at once, without notice, if you break any of its terms. We may also end it, or suspend your user account and your access to the online features, if we have good reason to believe that you submitted falsified Results or misused our servers.

11.3 When the agreement ends, you must stop using the Program and remove every copy. Sections 3, 4.3, 4.4, 7, 9, 10, 11.3 and 12 continue to apply after the end.

12. GENERAL TERMS

12.1 Export. You will comply with the export and import laws that apply to the Program and to its use in your country.

12.2 Changes. We may change this agreement for future versions of the Program and for the online features. The Program shows the changed agreement and asks for your consent before you use them again. If you do not consent, you may go on using the version you have under the terms you accepted, without the online features.

12.3 Whole agreement. This agreement, with the privacy terms and any Commercial Licence you hold, is the whole agreement between you and us about the Program, and replaces any earlier agreement or statement on it.

12.4 Severability. If a provision of this agreement is invalid or cannot be enforced, the other provisions remain in force, and the invalid provision is replaced by a valid one that comes as close as possible to its purpose.

12.5 No waiver. If we do not enforce a provision, that does not waive our right to enforce it later.

12.6 Assignment. You may not transfer this agreement or your rights under it without our written consent. We may transfer it to a successor of our business.

12.7 Law and court. This agreement is governed by the law of the country in which the publisher has its registered office, without regard to its rules on conflict of laws and excluding the United Nations Convention on Contracts for the International Sale of Goods. Where you use the Program as a consumer, the mandatory consumer protection of the country in which you live remains unaffected.

12.8 Commercial use. For a Commercial Licence, for questions about this agreement, or to report a misuse of the Program, write to us through the contact link in the follow-us panel of the Program.

13. NOTICES

13.1 We send notices about this agreement to the e-mail address of your user account, if you have one, and show them in the Program. A notice counts as received when it is shown in the Program or one day after it was sent by e-mail.

13.2 You send notices to us through the contact link in the follow-us panel. Name the version of the Program and, where it matters, your user name; never send your password.

By clicking "Accept" you confirm that you have read this agreement, that you understand it, and that you accept its terms."""

PRIVACY = """The benchmark needs an internet connection for some of its features. This is what it exchanges with our servers.

Outgoing data, only when you allow it:
- the log file of the program after a crash, so that we can find and mend the fault;
- hardware data: the names, makers and versions of the processor, the graphics adapter and its driver, the memory, the storage, the display and the operating system;
- every test result, with the test, its settings and the hardware data it was measured on.
None of it contains your name or your files. Results are published without personal data in the comparison database, unless you publish them under your own user account.

Incoming data:
- test data and language files;
- pictures of the tests and the devices;
- a copy of the comparison database, so that you can compare your results with other devices offline.

You may change your choice at any time on the options page.

Do you allow the outgoing traffic?"""

DOCUMENTS = {
    "LicenseDialogBody": {"en": LICENSE},
    "PrivacyDialogBody": {"en": PRIVACY},
}
